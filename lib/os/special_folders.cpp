// GETSPECIALFOLDER and DIRDESKTOP over the XDG folders of platform/os.
#include "lib/os/special_folders.h"

#include <span>

#include "platform/os/system_info.h"
#include "platform/os/user_folders.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

std::string join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return "";
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path + std::string(name);
}

std::string xdg(const char* key) { return os::userFolder(key).value_or(""); }

std::string localAppData() {
  if (auto v = os::environment("LOCALAPPDATA"); v && !v->empty()) return *v;
  return os::dataHome();
}

}  // namespace

std::string specialFolder(std::string_view nameIn) {
  RT_FRAME("HBWINCRV", "GETSPECIALFOLDER");
  const std::string name = rt::upper(rt::alltrim(nameIn));
  if (name == "PROGRAMFILES") return os::environment(rt::alltrim(nameIn)).value_or("");
  if (name == "DOWNLOADS") {
    if (auto download = os::userFolder("DOWNLOAD")) return *download;
    return join(specialFolder("MyDocuments"), "Downloads");
  }
  if (name == "LOCALAPPDATA") return localAppData();
  if (name == "VIRTUALSTORE") return join(specialFolder("LOCALAPPDATA"), "VirtualStore");
  if (name.empty() || name == "DESKTOP" || name == "ALLUSERSDESKTOP") return xdg("DESKTOP");
  if (name == "MYDOCUMENTS") return xdg("DOCUMENTS");
  if (name == "MYMUSIC") return xdg("MUSIC");
  if (name == "MYPICTURES") return xdg("PICTURES");
  if (name == "MYVIDEOS") return xdg("VIDEOS");
  if (name == "TEMPLATES") return xdg("TEMPLATES");
  if (name == "STARTMENU" || name == "PROGRAMS") return join(os::dataHome(), "applications");
  if (name == "ALLUSERSSTARTMENU" || name == "ALLUSERSPROGRAMS") return "/usr/share/applications";
  if (name == "STARTUP") return join(os::configHome(), "autostart");
  if (name == "ALLUSERSSTARTUP") return "/etc/xdg/autostart";
  if (name == "FONTS") return join(os::dataHome(), "fonts");
  return "";
}

std::string desktopFolder() {
  RT_FRAME("DUZAZERO", "DIRDESKTOP");
  return specialFolder("Desktop");
}

namespace {

rt::Value specialFolderRoutine(std::span<rt::Value> args) {
  const rt::Value& name = rt::arg(args, 0);
  return rt::Value(
      specialFolder(name.isText() ? std::string_view(name.text()) : std::string_view("Desktop")));
}

const rt::RoutineRegistration kRoutines{
    {"GETSPECIALFOLDER", specialFolderRoutine},
    {"DIRDESKTOP", [](std::span<rt::Value>) { return rt::Value(desktopFolder()); }}};

}  // namespace

}  // namespace los
