// Shared by the settings file tests (the portable ones and those that need POSIX owners and a
// second user): a working folder of its own, keys typed into a memory screen, and a stand-in
// GRAVALOG that records what it was asked to write. Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config/settings_file.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace cfg::testing {

// Keys typed into the headless screen, and a stand-in log writer that records what GRAVALOG
// was asked to write (and, like the real one, writes it through MEMOWRITE).
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scr::screen().reset(std::make_unique<scr::MemoryBackend>());
    if (const rt::Routine* r = rt::registry().find("GRAVALOG")) savedLog_ = *r;
    rt::registry().add("GRAVALOG", [this](std::span<rt::Value> a) {
      std::string file = rt::arg(a, 0).textOr("");
      std::string text = rt::arg(a, 1).textOr("");
      logged_.push_back(file + ": " + text);
      std::string old;
      fmemoRead(file, old);
      memoWrite(file, old + text + "\r\n");
      return rt::Value();
    });
  }
  void TearDown() override {
    if (savedLog_)
      rt::registry().add("GRAVALOG", savedLog_);
    else
      rt::registry().remove("GRAVALOG");
    rt::variables().erase("USERNAMEACCOUNT");
    rt::variables().erase("USERNAME");
    rt::variables().erase("CUSERLOG");
  }
  void type(std::string_view keys) { static_cast<scr::MemoryBackend&>(scr::screen().backend()).feed(keys); }

  testsupport::TempDir dir_;
  testsupport::ScopedChdir cd_{dir_.path()};
  std::vector<std::string> logged_;
  rt::Routine savedLog_;
};

}  // namespace cfg::testing
