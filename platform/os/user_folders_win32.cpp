// The user's folders on Windows: the shell's known folders (SHGetKnownFolderPath), by the XDG
// keys the library asks with and by the shell's own names.
#include <windows.h>
// The headers below need windows.h first.
#include <knownfolders.h>
#include <shlobj.h>

#include <initializer_list>
#include <utility>

#include "platform/os/system_info.h"
#include "platform/os/user_folders.h"
#include "platform/os/win32_text.h"

namespace os {

namespace {

// The folder as it is now ("" when the shell has none: a folder never made, an account with
// no profile). Without KF_FLAG_DONT_VERIFY a folder that is only registered is not given as if
// it existed.
std::string known(REFKNOWNFOLDERID id, DWORD flags = 0) {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, flags, nullptr, &path)) && path) out = win32::narrow(path);
  ::CoTaskMemFree(path);
  return out;
}

const KNOWNFOLDERID* folderOfKey(std::string_view key) {
  static const std::pair<std::string_view, const KNOWNFOLDERID*> kKeys[] = {
      {"DESKTOP", &FOLDERID_Desktop},     {"DOCUMENTS", &FOLDERID_Documents},
      {"DOWNLOAD", &FOLDERID_Downloads},  {"MUSIC", &FOLDERID_Music},
      {"PICTURES", &FOLDERID_Pictures},   {"VIDEOS", &FOLDERID_Videos},
      {"TEMPLATES", &FOLDERID_Templates}, {"PUBLICSHARE", &FOLDERID_Public}};
  for (const auto& [name, id] : kKeys)
    if (name == key) return id;
  return nullptr;
}

const KNOWNFOLDERID* folderOfShellName(std::string_view name) {
  static const std::pair<std::string_view, const KNOWNFOLDERID*> kNames[] = {
      {"DESKTOP", &FOLDERID_Desktop},
      {"ALLUSERSDESKTOP", &FOLDERID_PublicDesktop},
      {"MYDOCUMENTS", &FOLDERID_Documents},
      {"MYMUSIC", &FOLDERID_Music},
      {"MYPICTURES", &FOLDERID_Pictures},
      {"MYVIDEOS", &FOLDERID_Videos},
      {"TEMPLATES", &FOLDERID_Templates},
      {"STARTMENU", &FOLDERID_StartMenu},
      {"PROGRAMS", &FOLDERID_Programs},
      {"ALLUSERSSTARTMENU", &FOLDERID_CommonStartMenu},
      {"ALLUSERSPROGRAMS", &FOLDERID_CommonPrograms},
      {"STARTUP", &FOLDERID_Startup},
      {"ALLUSERSSTARTUP", &FOLDERID_CommonStartup},
      {"FONTS", &FOLDERID_Fonts},
      {"QUICKLAUNCH", &FOLDERID_QuickLaunch}};
  for (const auto& [n, id] : kNames)
    if (n == name) return id;
  return nullptr;
}

}  // namespace

std::string homeFolder() {
  if (std::string profile = known(FOLDERID_Profile); !profile.empty()) return profile;
  return environment("USERPROFILE").value_or("");
}

std::optional<std::string> userFolder(std::string_view xdgKey) {
  const KNOWNFOLDERID* id = folderOfKey(xdgKey);
  if (id == nullptr) return std::nullopt;
  std::string folder = known(*id);
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::string shellFolder(std::string_view name) {
  const KNOWNFOLDERID* id = folderOfShellName(name);
  if (id == nullptr) return "";
  if (name != "QUICKLAUNCH") return known(*id);
  // The Quick Launch folder is made by its first shortcut: its place is given before that,
  // where the shell keeps it when it does not say (Wine's shell does not know it).
  std::string quickLaunch = known(*id, KF_FLAG_DONT_VERIFY);
  if (quickLaunch.empty()) {
    const std::string roaming = known(FOLDERID_RoamingAppData);
    if (!roaming.empty()) quickLaunch = roaming + "\\Microsoft\\Internet Explorer\\Quick Launch";
  }
  return quickLaunch;
}

std::string dataHome() { return known(FOLDERID_RoamingAppData); }

std::string configHome() { return known(FOLDERID_RoamingAppData); }

}  // namespace os
