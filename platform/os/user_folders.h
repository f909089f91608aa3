// The user's well-known folders on this host: the XDG user folders a Linux desktop keeps in
// ~/.config/user-dirs.dirs (Desktop, Documents, Downloads...), and the per-user data, config
// and application-menu folders of the XDG base-directory rules. These stand in for the
// special folders the Windows shell knows by name.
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

// XDG_DATA_HOME, else $HOME/.local/share.
std::string dataHome();
// XDG_CONFIG_HOME, else $HOME/.config.
std::string configHome();

}  // namespace os
