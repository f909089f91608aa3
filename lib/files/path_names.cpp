// NOMEARQ, NOMEDIR, DIRFILE, _TRUENAME, NOMEARQUIVOVALIDO.
#include "lib/files/path_names.h"

#include "lib/files/folders.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace files {

// The last ":" is cut before the last separator, so a drive or "MEM:" prefix goes even without a
// separator: "MEM:TM123" gives "TM123", and "A:X.Y.Z" gives "X.Y.Z". A path ending in a separator
// gives "".
std::string fileNamePart(std::string_view path, bool keepExtension) {
  std::string name = rt::alltrim(path);
  std::size_t colon = name.rfind(':');
  if (colon != std::string::npos) name.erase(0, colon + 1);
  std::size_t sep = name.find_last_of("\\/");
  if (sep != std::string::npos) name.erase(0, sep + 1);
  if (!keepExtension) {
    // The extension starts at the first dot, not the last, so "X.Y.Z" with keepExtension false
    // becomes "X".
    std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);
  }
  return name;
}

std::string folderPart(std::string_view path, bool quote) {
  // Working on trueName's result means a relative name is resolved against the current folder
  // before the file name is cut off.
  std::string full = trueName(path);
  // Only the trailing file name is cut off: a folder named like the file (/X/RIITEM/RIITEM)
  // keeps its own name.
  std::string folder = full.substr(0, os::fileNameStart(full));
  // One trailing separator goes ("C:\" gives "C:"); the host root "/" stays.
  if (folder.size() > 1 && os::isSeparator(folder.back())) folder.pop_back();
  if (quote && folder.find(' ') != std::string::npos) folder = "\"" + folder + "\"";
  return folder;
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string f = rt::alltrim(folder);
  std::string n = rt::alltrim(name);
  // The added separator is the folder's own kind, and none is added to an empty folder. Only one
  // leading separator of the name is dropped: "C:\DADOS\" + "\RIITEM.DBF" gives
  // "C:\DADOS\RIITEM.DBF".
  if (!f.empty() && !os::isSeparator(f.back())) f += os::separatorOf(f);
  if (!n.empty() && os::isSeparator(n.front())) n.erase(0, 1);
  return f + n;
}

std::string trueName(std::string_view name) {
  std::string n = rt::alltrim(name);
  if (n.empty()) return "";
  if (rt::upper(n.substr(0, 4)) == "MEM:") return n;  // memory files have no folder
  // findCase comes first, so a name written in another case resolves to the file that exists. When
  // fullPath gives nothing, a bare name that exists is joined to the current folder; any other
  // name comes back trimmed but otherwise unchanged.
  std::string full = os::fullPath(os::findCase(n));
  if (!full.empty()) return full;
  if (n.find_first_of("\\/") == std::string::npos && os::exists(os::findCase(n)))
    return joinPath(currentFolder(), n);
  return n;
}

std::string validFileName(std::string_view name) {
  static constexpr std::string_view kRemoved = "\"./\\*><|:,& ";
  std::string out;
  // Each listed character is dropped wherever it occurs, and the rest keep their order: "A.B C"
  // gives "ABC".
  for (char c : name)
    if (kRemoved.find(c) == std::string_view::npos) out += c;
  return out;
}

namespace {

rt::Value nomeArq(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "NOMEARQ");
  // A missing first argument counts as "", and a missing second counts as true, so by default
  // NOMEARQ keeps the extension and NOMEDIR quotes.
  return rt::Value(fileNamePart(rt::arg(args, 0).textOr(""), rt::arg(args, 1).logicalOr(true)));
}
rt::Value nomeDir(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "NOMEDIR");
  return rt::Value(folderPart(rt::arg(args, 0).textOr(""), rt::arg(args, 1).logicalOr(true)));
}
rt::Value dirFile(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "DIRFILE");
  return rt::Value(joinPath(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr("")));
}
rt::Value trueNameRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "_TRUENAME");
  return rt::Value(trueName(rt::arg(args, 0).textOr("")));
}
rt::Value validName(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "NOMEARQUIVOVALIDO");
  return rt::Value(validFileName(rt::arg(args, 0).textOr("")));
}

// Building this object makes the five routines callable by name through rt::registry(), as the
// tests' registry().call shows.
const rt::RoutineRegistration kRoutines{{"NOMEARQ", nomeArq},
                                        {"NOMEDIR", nomeDir},
                                        {"DIRFILE", dirFile},
                                        {"_TRUENAME", trueNameRoutine},
                                        {"NOMEARQUIVOVALIDO", validName}};

}  // namespace

}  // namespace files
