// A small Windows program file with a version resource, made by the MinGW binutils (windres
// compiles the resource script, ld links it into a PE image): an independent maker of the
// files the version reader must read.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The resource script of a version resource with the given strings.
std::string versionScript(const std::string& productVersion, const std::string& fileVersionDotted = "1,2,3,4",
                          const std::string& language = "041604B0");

// Builds `out` from the script (UTF-8); "" on success, else the tools' messages.
std::string buildPe(const std::filesystem::path& out, const std::string& script);

}  // namespace testsupport
