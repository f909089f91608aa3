/*
 * Picks a clipboard program for the current desktop session and pipes text into it. The candidates
 * are tried in order, Wayland first. Each needs its session variable set and non-empty and its
 * program found on PATH. The first match is run by its resolved path, with the text on standard
 * input.
 */
#include "platform/os/clipboard.h"

#include <string>

#include "platform/os/system_info.h"

namespace os {

namespace {

bool isSet(const char* name) {
  std::optional<std::string> v = environment(name);
  return v && !v->empty();
}

}  // namespace

ArgumentList desktopClipboardTool() {
  struct Tool {
    const char* session;  // the variable that says the session is there
    ArgumentList argv;
  };
  const Tool tools[] = {
      {"WAYLAND_DISPLAY", {"wl-copy"}},
      {"DISPLAY", {"xclip", "-selection", "clipboard", "-in"}},
      {"DISPLAY", {"xsel", "--clipboard", "--input"}},
  };
  // Order decides ties: when both session variables are set, wl-copy wins if it is installed, else
  // xclip, else xsel.
  for (const Tool& t : tools) {
    if (!isSet(t.session)) continue;
    std::string program = findProgram(t.argv[0]);
    if (program.empty()) continue;
    ArgumentList argv = t.argv;
    argv[0] = program;
    return argv;
  }
  return {};
}

bool copyToDesktopClipboard(std::string_view utf8Text) {
  ArgumentList tool = desktopClipboardTool();
  if (tool.empty()) return false;
  rt::Result<int> ended = runWithInput(tool, utf8Text, kClipboardToolMs);
  // An error result or any non-zero exit code means the tool did not take the text.
  return ended.isOk() && ended.value() == 0;
}

}  // namespace os
