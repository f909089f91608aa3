// Runs a test program in a tmux session and reads its pane as a user would see it: the checks
// of the terminal backend. Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace scr {

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Tmux {
  std::string socket = "ampliar-screen-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                       "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string prefix() const { return "tmux -f /dev/null -L " + quote(socket) + " "; }
  int run(const std::string& args) const { return std::system((prefix() + args + " >/dev/null 2>&1").c_str()); }
  std::string capture(const testsupport::TempDir& dir, bool withColours) const {
    auto file = dir / "pane.txt";
    std::system((prefix() + "capture-pane -p " + (withColours ? "-e " : "") + "-t check > " + quote(file.string()) +
                 " 2>/dev/null")
                    .c_str());
    return std::filesystem::exists(file) ? testsupport::readFile(file) : std::string();
  }
  ~Tmux() { run("kill-server"); }
};

// Waits until `ready` holds, at most about ten seconds.
template <typename F>
bool waitFor(F ready) {
  for (int i = 0; i < 200; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace scr
