// The user's well-known folders on this host: the XDG user folders a Linux desktop keeps in
// ~/.config/user-dirs.dirs (Desktop, Documents, Downloads...), and the per-user data, config
// and application-menu folders of the XDG base-directory rules. These stand in for the
// special folders the Windows shell knows by name, which user_folders_win32.cpp reads on Windows
// (the home folder, the user folders by their XDG keys, and the base folders, from the shell's
// known folders).
//
// user-dirs.dirs holds lines such as
//   XDG_DESKTOP_DIR="$HOME/Área de Trabalho"
// a value is either "$HOME/..." or an absolute path, in double quotes, with "\" escaping the
// next character. The file is read anew on every call (the user may move a folder at any time).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// The user's home folder: HOME, else the password database's entry; "" when neither says.
std::string homeFolder();

// The user folder named by its XDG key ("DESKTOP", "DOCUMENTS", "DOWNLOAD", "MUSIC",
// "PICTURES", "VIDEOS", "TEMPLATES", "PUBLICSHARE"): the user-dirs.dirs line, else the
// environment variable XDG_<key>_DIR, else nothing (the desktop alone falls back to
// $HOME/Desktop, as desktops do when the file is missing).
std::optional<std::string> userFolder(std::string_view xdgKey);

// The folder the Windows shell knows by `name` (upper case: DESKTOP, ALLUSERSDESKTOP,
// MYDOCUMENTS, MYMUSIC, MYPICTURES, MYVIDEOS, TEMPLATES, STARTMENU, PROGRAMS,
// ALLUSERSSTARTMENU, ALLUSERSPROGRAMS, STARTUP, ALLUSERSSTARTUP, FONTS, and QUICKLAUNCH, the
// Quick Launch bar's folder, which only Windows has): on Windows the shell's
// known folder (SHGetKnownFolderPath); here the XDG folder that stands in for it. "" for another
// name or a folder the host does not have.
std::string shellFolder(std::string_view name);

// XDG_DATA_HOME, else $HOME/.local/share (on Windows the roaming application data folder).
std::string dataHome();
// XDG_CONFIG_HOME, else $HOME/.config (on Windows the roaming application data folder).
std::string configHome();

}  // namespace os
