// The desktop's clipboard, through the clipboard tool the desktop session has: wl-copy on a
// Wayland session (WAYLAND_DISPLAY set), xclip or else xsel on an X session (DISPLAY set), the
// first of them found on PATH. The text reaches the tool through a pipe on its standard input,
// never on a command line.
#pragma once

#include <string_view>

#include "platform/os/process.h"

namespace os {

// The tool and its arguments for this session; empty when there is none (no desktop session,
// or none of the tools installed).
ArgumentList desktopClipboardTool();

// Hands UTF-8 text to the tool; true when it took it (ended with exit code 0 in time).
bool copyToDesktopClipboard(std::string_view utf8Text);

// How long the tool may take to take the text (it leaves a process of its own serving it).
inline constexpr int kClipboardToolMs = 3000;

}  // namespace os
