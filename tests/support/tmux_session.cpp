/*
 * Drives tmux through std::system. Every command uses -f /dev/null and a private -L socket named
 * from a clock reading, so no user configuration or other tmux server is involved, and the
 * destructor kills that server. Panes are read by capturing them into a file in the session's own
 * temporary folder.
 */
#include "tests/support/tmux_session.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace testsupport {

bool haveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  // Each single quote closes the quoting, adds an escaped quote and reopens it: a'b becomes
  // 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

TmuxSession::TmuxSession()
    : socket_("ampliar-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {}

TmuxSession::~TmuxSession() { run("kill-server"); }

int TmuxSession::run(const std::string& args) const {
  return std::system(("tmux -f /dev/null -L " + shellQuote(socket_) + " " + args + " >/dev/null 2>&1").c_str());
}

bool TmuxSession::start(const std::string& command, int cols, int rows) {
  return run("new-session -d -s check -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
             shellQuote(command)) == 0;
}

bool TmuxSession::send(const std::string& keys) { return run("send-keys -t check " + keys) == 0; }

std::string TmuxSession::capture(bool withColours) {
  auto file = dir_ / "pane.txt";
  // The old capture is removed first, so a failed capture-pane yields an empty string rather than
  // the previous pane.
  std::filesystem::remove(file);
  std::system(("tmux -f /dev/null -L " + shellQuote(socket_) + " capture-pane -p " + (withColours ? "-e " : "") +
               "-t check > " + shellQuote(file.string()) + " 2>/dev/null")
                  .c_str());
  return std::filesystem::exists(file) ? readFile(file) : std::string();
}

bool TmuxSession::waitFor(const std::string& found) {
  for (int i = 0; i < 200; ++i) {
    if (capture().find(found) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace testsupport
