// Shared by the log file tests (the portable ones and those that need POSIX processes, owners
// and the password database): a working folder of its own with the date format the log
// headers use, and a log's lines. Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/settings.h"
#include "platform/runtime/variables.h"
#include "tests/support/temp_dir.h"

namespace files::testing {

// The lines of a text whose lines end in CR LF.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::variables().erase("CUSERLOG");
    rt::variables().erase("c_Versao");
    rt::settings().set(rt::SetId::DateFormat, "dd/mm/yyyy");
  }
  void TearDown() override { rt::settings().reset(); }
  testsupport::TempDir dir_;
  testsupport::ScopedChdir chdir_{dir_.path()};
};

}  // namespace files::testing
