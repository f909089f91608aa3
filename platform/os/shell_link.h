// Desktop shortcuts as this host's desktop keeps them. On Windows a shortcut is a shell link
// (a ".lnk" file, written through the shell's IShellLinkW and saved with IPersistFile); on a
// Linux desktop it is a desktop launcher (".desktop"), whose text the library writes and
// launcher_trust.h marks trusted.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

// True where desktop shortcuts are shell links (Windows).
bool desktopUsesShellLinks();

// Paths are in the program's own form, as every other path it hands the system; the
// description is UTF-8 (the library's texts converted from code page 850).
struct ShellLink {
  std::string target;         // full path of the program or document
  std::string workingFolder;  // "" = none
  std::string description;    // "" = none
  std::string icon;           // full path of a file holding the icon (its first); "" = the target's
};

// The extension of a shell link's file.
inline constexpr std::string_view kShellLinkExtension = ".lnk";

// Writes the link "<name>.lnk" in `folder` (created or replaced) and gives its path. `name` is
// UTF-8 and holds no separator. Unsupported where the desktop does not use shell links.
rt::Result<std::string> writeShellLink(std::string_view folder, std::string_view name, const ShellLink& link);

}  // namespace os
