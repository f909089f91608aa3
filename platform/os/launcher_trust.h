// Marking a desktop launcher (.desktop file) as one the user trusts, so that the desktop runs
// it on a double click instead of showing it as text or asking first: the file is made
// executable (what every desktop asks), and where GIO is installed its "trusted" mark is set
// (what GNOME's desktop icons ask). The GIO tool gets the path as one argument; its failure
// (no session bus, no such tool) is not an error: the launcher still works from a menu.
#pragma once

#include <string_view>

#include "platform/runtime/status.h"

namespace os {

rt::Status markLauncherTrusted(std::string_view path);

// The program used to set the trusted mark ("gio" by default, looked up in PATH); tests put
// a small script in its place. An empty name restores the default.
void setTrustTool(std::string_view program);

}  // namespace os
