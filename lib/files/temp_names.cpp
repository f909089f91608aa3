// ARQTMP, NOMEARQTEMP, TEMPFILE, ARQMEMORIA.
#include "lib/files/temp_names.h"

#include <cstdio>

#include "lib/files/maintenance_log.h"
#include "lib/files/path_names.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace files {

namespace {

// kLastNameVariable names the runtime variable that remembers the last name ARQTMP gave.
// kNameAttemptsByDate bounds NOMEARQTEMP's retries.
constexpr std::string_view kLastNameVariable = "CARQSECTMP";
constexpr int kNameAttemptsByDate = 1000;

bool isMemName(std::string_view name) { return rt::upper(name.substr(0, 4)) == ts::kMemPrefix; }

// Whether a file named `candidate` with any extension (or none) exists: the wildcard test of
// candidate + ".*".
bool existsWithAnyExtension(const std::string& candidate) {
  // A memory name counts as taken only bare or with the table extension, not with any other
  // extension.
  if (isMemName(candidate)) {
    const ts::TableStore& store = ts::store();
    return store.memExists(candidate) || store.memExists(candidate + std::string(ts::kTableExtension));
  }
  const std::string host = os::hostPath(candidate);
  const std::size_t start = os::fileNameStart(host);
  // With no folder part, the current folder "." is listed. If the listing fails, the name counts
  // as free.
  const std::string folder = start == 0 ? std::string(".") : host.substr(0, start);
  const std::string base = rt::upper(host.substr(start));
  auto list = os::listFolder(folder, true);
  if (!list) return false;
  for (const os::DirEntry& e : list.value()) {
    const std::string name = rt::upper(e.name);
    // The comparison ignores case. For base "Q5", both "q5" and "Q5.DBF" match, but "Q50" does
    // not, because the next character must be a dot.
    if (name == base || (name.size() > base.size() && name.compare(0, base.size(), base) == 0 &&
                         name[base.size()] == '.'))
      return true;
  }
  return false;
}

void logCallers(const std::string& name) {
  std::string line;
  const auto frames = rt::callStack();
  for (std::size_t i = 1; i < frames.size(); ++i) {  // from the immediate caller outwards
    if (frames[i].line == 0) continue;
    line += std::string(frames[i].routine) + "(" + std::to_string(frames[i].line) + "), ";
  }
  writeLog("ARQTMP.LOG", rt::Value(line + name));
}

}  // namespace

std::string tempName(std::string_view prefix, std::string_view folder, bool inMemory) {
  RT_FRAME("LIBTAB", "ARQTMP");
  rt::Variables& vars = rt::variables();
  // The variable is created empty when it does not already hold text, so the first comparison
  // below matches no real name.
  if (!vars.getIf(kLastNameVariable, 'C')) vars.set(kLastNameVariable, rt::Value(""));
  const std::string last = vars.get(kLastNameVariable).text();
  // The memory area is probed only when no folder is given. With a folder, "MEM:" is put in front
  // of the joined path as asked.
  if (inMemory && folder.empty()) inMemory = memoryFilesAvailable();
  std::string candidate;
  do {
    candidate = (inMemory ? std::string(ts::kMemPrefix) : std::string()) +
                joinPath(folder, std::string(prefix) + std::to_string(os::randomInt(1, 99999)));
  } while (candidate == last || existsWithAnyExtension(candidate));
  vars.set(kLastNameVariable, rt::Value(candidate));
  // A DBUGARQTMP that is unset or not logical counts as false.
  if (vars.getIf("DBUGARQTMP", 'L').value_or(rt::Value(false)).logical()) logCallers(candidate);
  return candidate;
}

std::string tempNameByDate(std::string_view prefix, std::string_view extension) {
  RT_FRAME("LIBTAB", "NOMEARQTEMP");
  std::string ext = extension.empty() ? std::string(ts::kTableExtension) : std::string(extension);
  // "txt" becomes ".txt". An extension that already has its dot is used as given.
  if (ext.front() != '.') ext = "." + ext;
  std::string candidate;
  for (int attempt = 0; attempt < kNameAttemptsByDate; ++attempt) {
    char seconds[32];
    // The point is dropped and nothing is padded: 45296.789 seconds gives "45296789", and 0.000
    // gives "0000". That is why the length varies from four to eight digits.
    std::snprintf(seconds, sizeof seconds, "%.3f", rt::secondsSinceMidnight());
    std::string digits;
    for (char* c = seconds; *c; ++c)
      if (*c != '.') digits += *c;
    candidate = std::string(prefix) + rt::Date::today().toDtos() + digits;
    // The name must be free both as a file (looked up regardless of case) and as an open alias
    // (area 0). After kNameAttemptsByDate tries, the last candidate is returned even if taken.
    if (!os::exists(os::findCase(candidate + ext)) && ts::store().areaOf(candidate) == 0) break;
  }
  return candidate;
}

std::string osTempFile(std::string_view folder, std::string_view extension, std::string_view prefix) {
  RT_FRAME("LIBTAB", "TEMPFILE");
  const std::string hostFolder = os::hostPath(rt::alltrim(folder));
  auto made = os::createTempFile(hostFolder, prefix);
  if (!made) return "";
  // The OS creates the file to reserve a fresh name. Only the name is kept, so the file is deleted
  // again.
  os::remove(made.value());
  std::string name = os::upperFileName(made.value());
  if (!extension.empty()) {
    std::string ext;
    // Dots are stripped from the extension, so ".dbf" and "dbf" both give ".dbf". A trailing
    // ".TMP" is replaced; without one, the extension is appended.
    for (char c : extension)
      if (c != '.') ext += c;
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".TMP") == 0) name.resize(name.size() - 4);
    name += "." + ext;
  }
  return name;
}

bool memoryFilesAvailable() {
  RT_FRAME("LIBTAB", "ARQMEMORIA");
  ts::TableStore& store = ts::store();
  const std::string name = std::string(ts::kMemPrefix) + std::to_string(os::randomInt(1, 99999)) + ".TMP";
  // The probe creates a one-field table at a random "MEM:" name. Failure means no memory files,
  // and a successful probe table is erased again.
  if (!store.create(name, ts::TableStructure{{"X", 'C', 1, 0}})) return false;
  store.memErase(name);
  return true;
}

namespace {

rt::Value arqTmp(std::span<rt::Value> args) {
  return rt::Value(tempName(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(""), rt::arg(args, 2).logicalOr(false)));
}
rt::Value nomeArqTemp(std::span<rt::Value> args) {
  // NOMEARQTEMP's prefix defaults to "TM", as TEMPFILE's does below.
  return rt::Value(tempNameByDate(rt::arg(args, 0).textOr("TM"), rt::arg(args, 1).textOr("")));
}
rt::Value tempFile(std::span<rt::Value> args) {
  return rt::Value(osTempFile(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(""), rt::arg(args, 3).textOr("TM")));
}
rt::Value arqMemoria(std::span<rt::Value>) { return rt::Value(memoryFilesAvailable()); }

const rt::RoutineRegistration kRoutines{
    {"ARQTMP", arqTmp}, {"NOMEARQTEMP", nomeArqTemp}, {"TEMPFILE", tempFile}, {"ARQMEMORIA", arqMemoria}};

}  // namespace

}  // namespace files
