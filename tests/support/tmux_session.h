// A program run in a real terminal: a detached tmux session on a server of its own, whose pane
// the test reads as a user sees it and to which it sends keys.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace testsupport {

bool haveTmux();
// Checks `ready` until it holds, at most about ten seconds; true when it did.
template <typename F>
bool waitUntil(F ready) {
  for (int i = 0; i < 200; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
// The text quoted for a POSIX shell.
std::string shellQuote(const std::string& s);

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();  // kills the server and everything in it
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `command` (a shell command line) in a window of the given size. True when started.
  bool start(const std::string& command, int cols = 90, int rows = 30);
  // tmux's send-keys arguments ("Right", "Enter", "M-s", "-l text"...). True when sent.
  bool send(const std::string& keys);
  // The pane's text (UTF-8); with the colours' escape sequences when asked.
  std::string capture(bool withColours = false);
  // Captures until `found` occurs in the pane, at most about ten seconds; true when it did.
  bool waitFor(const std::string& found);

 private:
  int run(const std::string& args) const;
  std::string socket_;
  TempDir dir_;
};

}  // namespace testsupport
