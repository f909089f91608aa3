// CRIAATALHO and SHORTCUT: a shortcut to a program on the user's desktop.
//
// On Windows a shortcut is a shell link "<shortcut name>.lnk" on the desktop (target, working
// folder, description, icon; platform/os/shell_link.h), and another in the Quick Launch folder
// when the dialog's "Menu Rápido" is answered "Y".
//
// On Linux a shortcut is a desktop launcher: a file "<shortcut name>.desktop" in the
// desktop folder (GETSPECIALFOLDER("Desktop")), in the freedesktop.org desktop-entry format,
// made executable and marked trusted (platform/os/launcher_trust.h):
//
//   [Desktop Entry]
//   Type=Application                   (Type=Link with URL=file://... for a target that is
//   Version=1.0                         not a program: the desktop opens it with its
//   Name=<shortcut name>                application)
//   Comment=<description>              (only when given)
//   Exec="<target's full path>"        (quoted and escaped as the format asks)
//   Path=<working folder>              (given, else the target's folder; never quoted here:
//                                       the format takes the value as it is)
//   Icon=<icon's full path>            (only when given)
//   Terminal=true                      (the system's programs are console programs)
//
// Texts are written in UTF-8, as the format requires. The Windows "Quick Launch" bar has no
// counterpart on a Linux desktop: there the answer is asked and kept, and no second shortcut is
// made. Esc in the dialog creates nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace los {

struct ShortcutRequest {
  std::string target;         // "" = ask in the dialog
  std::string name;           // "" = the target's file name without extension
  std::string workingFolder;  // "" = the target's folder
  std::string description;
  std::string icon;
  bool quickLaunch = false;
};

// The launcher text for a request whose target is a full path (pure).
std::string desktopEntryText(const ShortcutRequest& request, bool targetIsProgram);

// CRIAATALHO: the launcher's path, or "" when nothing was made (Esc in the dialog).
std::string createShortcut(ShortcutRequest request);

// The known-program table of SHORTCUT: rows of program file name, shortcut title and icon.
// Installation data: the program's settings file (<program>.CFG) may hold the rows as
// ATALHO1 ... ATALHO9 = "PROGRAMA.EXE;Título;ícone".
struct KnownProgram {
  std::string program, title, icon;
};
std::vector<KnownProgram> knownPrograms();

// SHORTCUT: a launcher for the program, titled after it (or after its known-program row).
std::string shortcutForProgram(std::string_view programPath);

}  // namespace los
