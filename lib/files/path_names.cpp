// NOMEARQ, NOMEDIR, DIRFILE, _TRUENAME, NOMEARQUIVOVALIDO.
#include "lib/files/path_names.h"

#include "lib/files/folders.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_structure.h"

namespace files {

std::string fileNamePart(std::string_view path, bool keepExtension) {
  std::string name = os::splitPath(rt::alltrim(path)).fileName();
  // Without extension, the name ends at its first dot ("ARQ.TAR.GZ" gives "ARQ").
  if (!keepExtension) name = name.substr(0, name.find('.'));
  return name;
}

std::string folderPart(std::string_view path, bool quote) {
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
  return os::joinPath(rt::alltrim(folder), rt::alltrim(name));
}

std::string withoutEvery(std::string_view name, std::string_view extension) {
  const std::string upperName = rt::upper(name);
  const std::string upperExtension = rt::upper(extension);
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    if (!upperExtension.empty() && upperName.compare(i, upperExtension.size(), upperExtension) == 0) {
      i += upperExtension.size();
      continue;
    }
    out += name[i++];
  }
  return out;
}

std::string withoutTrailing(std::string_view name, std::string_view extension) {
  if (name.size() >= extension.size() && rt::upper(name.substr(name.size() - extension.size())) == rt::upper(extension))
    name.remove_suffix(extension.size());
  return std::string(name);
}

std::string trueName(std::string_view name) {
  std::string n = rt::alltrim(name);
  if (n.empty()) return "";
  if (ts::isMemPath(n)) return n;  // memory files have no folder
  std::string full = os::fullPath(os::findCase(n));
  if (!full.empty()) return full;
  if (n.find_first_of("\\/") == std::string::npos && os::exists(os::findCase(n)))
    return joinPath(currentFolder(), n);
  return n;
}

std::string validFileName(std::string_view name) {
  static constexpr std::string_view kRemoved = "\"./\\*><|:,& ";
  std::string out;
  for (char c : name)
    if (kRemoved.find(c) == std::string_view::npos) out += c;
  return out;
}

namespace {

rt::Value nomeArq(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "NOMEARQ");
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

const rt::RoutineRegistration kRoutines{{"NOMEARQ", nomeArq},
                                        {"NOMEDIR", nomeDir},
                                        {"DIRFILE", dirFile},
                                        {"_TRUENAME", trueNameRoutine},
                                        {"NOMEARQUIVOVALIDO", validName}};

}  // namespace

}  // namespace files
