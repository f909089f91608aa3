// CRIAOBJETO, SHELL, FGETDRIVENAME, WINTEMPFILE, NOMECURTO.
#include "lib/os/shell_objects.h"

#include <span>

#include "lib/ui/message_box.h"
#include "platform/os/desktop.h"
#include "platform/os/file_facts.h"
#include "platform/os/file_times.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

rt::Value createObject(std::string_view className) {
  RT_FRAME("DUZAZERO", "CRIAOBJETO");
  // Every class name gets the same alert ending in that name, and nil is returned, so callers
  // never receive an object.
  ui::alertBox(rt::Value("Não foi possível utilizar o componente "_cp850.str() + std::string(className)),
               std::vector<std::string>{"Ok"});
  return {};
}

void shellOpen(std::string_view path) {
  RT_FRAME("HBWINCRV", "SHELL");
  // The path is passed as one piece with no parameters, so a folder name with spaces reaches the
  // opener whole.
  os::shellExecute("open", path, "", 1);
}

std::string driveName(std::string_view pathIn) {
  RT_FRAME("FILE_SYS", "FGETDRIVENAME");
  std::string path = rt::alltrim(pathIn);
  // A blank argument stands for the current folder.
  if (path.empty()) path = os::currentFolder();
  if (std::size_t drive = os::drivePrefixLength(path); drive > 0) {
    std::string prefix = path.substr(0, drive);
    while (prefix.size() > 2 && os::isSeparator(prefix.back())) prefix.pop_back();
    return prefix;
  }
  // Relative paths without a drive give "". Only absolute host paths are answered by their mount
  // point.
  if (path.front() != '/') return "";
  return os::mountPointOf(path);
}

std::string windowsTempFile() {
  RT_FRAME("HBWINCRV", "WINTEMPFILE");
  auto made = os::createTempFile("", "");
  // If the file cannot be created, the result is "".
  return made ? made.value() : std::string();
}

std::string shortPathName(std::string_view path) {
  RT_FRAME("HBWINCRV", "NOMECURTO");
  // The existence check goes through os::findCase, but the caller's own text is what is returned.
  if (path.empty() || !os::exists(os::findCase(path))) return "";
  return std::string(path);
}

namespace {

const rt::RoutineRegistration kRoutines{
    {"CRIAOBJETO", [](std::span<rt::Value> a) { return createObject(rt::arg(a, 0).textOr("")); }},
    {"SHELL",
     [](std::span<rt::Value> a) {
       shellOpen(rt::arg(a, 0).textOr(""));
       return rt::Value();
     }},
    {"FGETDRIVENAME", [](std::span<rt::Value> a) { return rt::Value(driveName(rt::arg(a, 0).textOr(""))); }},
    {"WINTEMPFILE", [](std::span<rt::Value>) { return rt::Value(windowsTempFile()); }},
    {"NOMECURTO", [](std::span<rt::Value> a) { return rt::Value(shortPathName(rt::arg(a, 0).textOr(""))); }},
};

}  // namespace

}  // namespace los
