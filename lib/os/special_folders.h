// GETSPECIALFOLDER and DIRDESKTOP: the user's well-known folders by their Windows names.
//
// On this host the names map onto the desktop's own folders (platform/os/user_folders.h):
//   Desktop, AllUsersDesktop      the XDG desktop folder
//   MyDocuments                   the XDG documents folder (MyMusic, MyPictures, MyVideos alike)
//   Templates                     the XDG templates folder
//   Downloads                     the XDG download folder; where the desktop names none,
//                                 MyDocuments joined with "Downloads"
//   StartMenu, Programs           the user's application menu ($XDG_DATA_HOME/applications)
//   AllUsersStartMenu, AllUsersPrograms   /usr/share/applications
//   Startup, AllUsersStartup      $XDG_CONFIG_HOME/autostart, /etc/xdg/autostart
//   Fonts                         $XDG_DATA_HOME/fonts
//   LocalAppData                  the variable LOCALAPPDATA, else $XDG_DATA_HOME
//   VirtualStore                  LocalAppData joined with "VirtualStore"
//   ProgramFiles                  the variable of that name as spelt ("" when unset)
//   anything else (Favorites, NetHood, PrintHood, Recent, SendTo...)  "" : no counterpart
// Names are compared in upper case; an absent name is "Desktop".
#pragma once

#include <string>
#include <string_view>

namespace los {

std::string specialFolder(std::string_view name = "Desktop");

// DIRDESKTOP: the desktop folder.
std::string desktopFolder();

}  // namespace los
