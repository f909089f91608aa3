// _FILESIZE, TAMANHOARQ, FILEREADONLY, _DISKSPACE, EXISTEARQ.
#include "lib/files/file_info.h"

#include "lib/files/path_names.h"
#include "lib/config/table_driver.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace files {

namespace {

// The file as a folder listing shows it: found ignoring case, not a folder, not hidden.
std::string listedFile(std::string_view file) {
  std::string found = os::findCase(rt::alltrim(file));
  if (!os::exists(found) || os::isFolder(found)) return "";
  std::string_view name = std::string_view(found).substr(os::fileNameStart(found));
  // A name that starts with a dot counts as hidden, so it gives the empty text just like a missing
  // file or a folder.
  return !name.empty() && name.front() != '.' ? found : std::string();
}

}  // namespace

long long listedFileSize(std::string_view file) {
  RT_FRAME("LIBTAB", "_FILESIZE");
  // With an SQL table driver the size is always 0; a missing, hidden or unreadable file also gives
  // 0.
  if (cfg::isSqlDriver()) return 0;
  std::string found = listedFile(file);
  if (found.empty()) return 0;
  auto size = os::fileSize(found);
  return size ? static_cast<long long>(size.value()) : 0;
}

long long fileSize(std::string_view file) {
  RT_FRAME("LIBTAB", "TAMANHOARQ");
  // Unlike _FILESIZE, hidden files are counted here, and a missing file or a folder gives -1.
  std::string found = os::findCase(rt::alltrim(file));
  if (!os::exists(found) || os::isFolder(found)) return -1;
  auto size = os::fileSize(found);
  return size ? static_cast<long long>(size.value()) : -1;
}

bool fileReadOnly(std::string_view file) {
  RT_FRAME("LIBTAB", "FILEREADONLY");
  std::string found = listedFile(file);
  // A file that is missing, hidden or a folder is not read-only.
  return !found.empty() && os::isReadOnly(found);
}

double diskSpace(std::string_view drive, int kind) {
  RT_FRAME("LIBTAB", "_DISKSPACE");
  // The kind is passed through unchanged (the routine defaults it to 1), and a failed query gives
  // -1.
  auto space = os::diskSpace(os::hostPath(rt::alltrim(drive)), kind);
  return space ? space.value() : -1;
}

bool fileExists(std::string_view file, std::string_view extension, bool warn) {
  RT_FRAME("LIBTAB", "EXISTEARQ");
  // A blank name, or one whose true name is empty, counts as existing without any check.
  if (rt::alltrim(file).empty()) return true;
  std::string name = os::upperFileName(trueName(file));
  if (name.empty()) return true;
  const std::string ext = rt::upper(rt::alltrim(extension));
  // The extension is added only when the name does not already end with it, in either case:
  // "DADOS" with ".DBF" gives "DADOS.DBF", while "DADOS.DBF" stays as it is.
  if (!ext.empty() && (name.size() < ext.size() || rt::upper(name.substr(name.size() - ext.size())) != ext))
    name += ext;
  const std::string found = os::findCase(name);
  const bool exists = os::exists(found) && !os::isFolder(found);
  // The alert appears only for a missing file when warn is set, and the routine defaults warn to
  // true.
  if (!exists && warn) ui::alertBox(rt::Value("Atenção!;Arquivo näo encontrado.;("_cp850.str() + name + ")"));
  return exists;
}

namespace {

rt::Value fileSizeRoutine(std::span<rt::Value> args) { return rt::Value(listedFileSize(rt::arg(args, 0).textOr(""))); }
rt::Value tamanhoArq(std::span<rt::Value> args) { return rt::Value(fileSize(rt::arg(args, 0).textOr(""))); }
rt::Value fileReadOnlyRoutine(std::span<rt::Value> args) { return rt::Value(fileReadOnly(rt::arg(args, 0).textOr(""))); }
rt::Value diskSpaceRoutine(std::span<rt::Value> args) {
  // The space is returned as a number with no decimals.
  return rt::Value::number(diskSpace(rt::arg(args, 0).textOr(""), static_cast<int>(rt::arg(args, 1).intOr(1))), 0);
}
rt::Value existeArq(std::span<rt::Value> args) {
  return rt::Value(fileExists(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(""), rt::arg(args, 2).logicalOr(true)));
}

const rt::RoutineRegistration kRoutines{{"_FILESIZE", fileSizeRoutine},
                                        {"TAMANHOARQ", tamanhoArq},
                                        {"FILEREADONLY", fileReadOnlyRoutine},
                                        {"_DISKSPACE", diskSpaceRoutine},
                                        {"EXISTEARQ", existeArq}};

}  // namespace

}  // namespace files
