// APAGATMP.
#include "lib/tables/table_files.h"

#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lib/files/path_names.h"
#include "lib/tables/table_open.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr auto kDeletePause = std::chrono::milliseconds(100);

// The file as the folder holds it (a listing ignores case on a case-sensitive host), or "".
std::string listedFile(std::string_view path) {
  std::string found = os::findCase(rt::alltrim(path));
  return os::exists(found) && !os::isFolder(found) ? found : std::string();
}

}  // namespace

bool deleteTableFiles(std::string_view fileArg, std::string_view aliasArg) {
  RT_FRAME("LIBTAB", "APAGATMP");
  ts::TableStore& store = ts::store();
  std::string file = rt::alltrim(fileArg);
  std::string alias = rt::alltrim(aliasArg);
  if (file.empty() && alias.empty()) {
    alias = store.alias();
    file = tablePath();
  }
  // The alias is the file name up to its first ".", without the folder (a folder is no alias).
  if (alias.empty()) alias = files::fileNamePart(file, false);
  if (file.empty()) file = tablePath(alias);
  std::vector<std::string> indexFiles;
  if (int number = store.areaOf(alias); number != 0) {
    if (ts::WorkArea* area = store.area(number))
      for (int n = 1; n <= area->orderCount(); ++n) indexFiles.push_back(area->orderFile(n));
    store.close(number);
  }
  if (file.empty()) return false;
  // The delete is repeated while it fails (another process may still be closing the file),
  // but not forever: after kDeleteAttempts the file is reported as not deleted.
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    const std::string found = listedFile(file);
    if (found.empty() || os::remove(found).isOk()) break;
    std::this_thread::sleep_for(kDeletePause);
  }
  for (const std::string& index : indexFiles) os::remove(index);
  return listedFile(file).empty();
}

namespace {

rt::Value apagaTmp(std::span<rt::Value> args) {
  return rt::Value(deleteTableFiles(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr("")));
}

const rt::RoutineRegistration kRoutines{{"APAGATMP", apagaTmp}};

}  // namespace
}  // namespace tables
