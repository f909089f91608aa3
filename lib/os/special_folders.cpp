// GETSPECIALFOLDER and DIRDESKTOP over the shell folders of platform/os (the XDG folders on Linux).
#include "lib/os/special_folders.h"

#include <span>

#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/os/user_folders.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

std::string join(std::string_view folder, std::string_view name) {
  // An empty folder yields "" rather than a bare name, so a documents folder that does not exist
  // also makes Downloads "".
  if (folder.empty()) return "";
  std::string path(folder);
  // The separator is the folder's own kind, and it is added only when the folder does not already
  // end in one.
  if (!os::isSeparator(path.back())) path += os::separatorOf(folder);
  return path + std::string(name);
}

std::string localAppData() {
  // A LOCALAPPDATA that is set but empty counts as unset, so the data home is used.
  if (auto v = os::environment("LOCALAPPDATA"); v && !v->empty()) return *v;
  return os::dataHome();
}

}  // namespace

std::string specialFolder(std::string_view nameIn) {
  RT_FRAME("HBWINCRV", "GETSPECIALFOLDER");
  const std::string name = rt::upper(rt::alltrim(nameIn));
  // The variable is read with the caller's spelling, only trimmed. "ProgramFiles" and
  // "PROGRAMFILES" therefore read two different variables.
  if (name == "PROGRAMFILES") return os::environment(rt::alltrim(nameIn)).value_or("");
  if (name == "DOWNLOADS") {
    // With no DOWNLOAD user folder, the documents folder plus "Downloads" is used, found by
    // calling this function again.
    if (auto download = os::userFolder("DOWNLOAD")) return *download;
    return join(specialFolder("MyDocuments"), "Downloads");
  }
  if (name == "LOCALAPPDATA") return localAppData();
  if (name == "VIRTUALSTORE") return join(specialFolder("LOCALAPPDATA"), "VirtualStore");
  // Every other name goes to os::shellFolder in upper case, and an empty name becomes DESKTOP.
  return os::shellFolder(name.empty() ? "DESKTOP" : name);
}

std::string desktopFolder() {
  RT_FRAME("DUZAZERO", "DIRDESKTOP");
  return specialFolder("Desktop");
}

namespace {

rt::Value specialFolderRoutine(std::span<rt::Value> args) {
  const rt::Value& name = rt::arg(args, 0);
  // A missing or non-text argument is read as Desktop.
  return rt::Value(
      specialFolder(name.isText() ? std::string_view(name.text()) : std::string_view("Desktop")));
}

const rt::RoutineRegistration kRoutines{
    {"GETSPECIALFOLDER", specialFolderRoutine},
    {"DIRDESKTOP", [](std::span<rt::Value>) { return rt::Value(desktopFolder()); }}};

}  // namespace

}  // namespace los
