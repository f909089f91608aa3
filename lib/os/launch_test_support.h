// Shared by the launching tests: a temporary working folder, an in-memory screen that copies
// itself when the key "`" arrives during a dialog, and small scripts in place of the desktop's
// opener and spooler (and of any program) that write the arguments they got to a file.
// Header only; included by tests.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/os/desktop.h"
#include "tests/support/temp_dir.h"

namespace los::testing {

using ui::testing::kLook;

class LaunchFixture : public ui::testing::DialogFolderFixture {
 public:
  explicit LaunchFixture(std::string keys = "") : DialogFolderFixture(std::move(keys)) {
    os::setDesktopTools({tool("opener", 0), tool("printer", 0)});
  }
  ~LaunchFixture() { os::setDesktopTools({}); }

  // A script <name> that writes its arguments, one per line, to <name>.args and ends with
  // `exitCode`. Returns its full path.
  std::string tool(const std::string& name, int exitCode) {
    const auto p = dir() / name;
    const std::string out = (dir() / (name + ".args")).string();
    testsupport::writeFile(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".tmp'\nmv '" +
                                  out + ".tmp' '" + out + "'\nexit " + std::to_string(exitCode) + "\n");
    ::chmod(p.string().c_str(), 0755);
    return p.string();
  }
  // What the tool received (waiting for a program that was not waited for).
  std::string argsOf(const std::string& name) const {
    const auto p = dir() / (name + ".args");
    for (int i = 0; i < 1000 && !std::filesystem::exists(p); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(p) ? testsupport::readFile(p) : "<not run>";
  }
  bool ran(const std::string& name) const { return std::filesystem::exists(dir() / (name + ".args")); }
};

}  // namespace los::testing
