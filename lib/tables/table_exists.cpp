// EXISTETABELA, EXISTEINDICE.
#include "lib/tables/table_exists.h"

#include "lib/config/table_driver.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

// The name with every occurrence of the extension removed (compared in upper case).
std::string withoutExtension(std::string_view name, std::string_view upperExtension) {
  // upperFileName gives the name in its stored case; upperAll is used only for matching, while out
  // copies from upperName.
  std::string upperName = os::upperFileName(name);
  std::string out;
  std::size_t i = 0;
  const std::string upperAll = rt::upper(upperName);
  while (i < upperName.size()) {
    // Every occurrence is removed, not only a trailing one: "A.DBF.DBF" gives "A", and an embedded
    // ".DBF" is cut out as well.
    if (upperAll.compare(i, upperExtension.size(), upperExtension) == 0) {
      i += upperExtension.size();
      continue;
    }
    out += upperName[i++];
  }
  return out;
}

// Only that exact location, and only what a listing shows (names beginning with "." are
// hidden and not listed).
bool listed(const std::string& path) {
  // findCase resolves the name whatever its case; a missing file or a folder is not listed.
  std::string found = os::findCase(path);
  if (!os::exists(found) || os::isFolder(found)) return false;
  std::string_view name = std::string_view(found).substr(os::fileNameStart(found));
  return !name.empty() && name.front() != '.';
}

// The store's lookup searches along the search path; an empty result means not found.
bool fileTest(const std::string& path) { return !ts::store().findTable(path).empty(); }

}  // namespace

bool tableExists(std::string_view table, bool byListing, std::string_view driver) {
  // The driver is chosen from the name as passed, before trimming and extension removal.
  std::string d = driver.empty() ? cfg::associateDriver(table) : std::string(driver);
  std::string name = withoutExtension(rt::alltrim(table), ts::kTableExtension);
  // SQL and Leto tables are asked of registered routines by name, without extension; a non-logical
  // answer counts as false.
  if (cfg::isSqlDriver(d)) return rt::registry().call("SR_EXISTTABLE", {rt::Value(name)}).logicalOr(false);
  if (cfg::isLetoDriver(d)) return rt::registry().call("EXISTETABELALETO", {rt::Value(name)}).logicalOr(false);
  std::string path = name + std::string(ts::kTableExtension);
  return byListing ? listed(path) : fileTest(path);
}

bool indexExists(std::string_view index, bool byListing, std::string_view driver) {
  // Indexes take the default driver, not the one associated with a table.
  std::string d = driver.empty() ? cfg::defaultDriver() : std::string(driver);
  const std::string ext = cfg::indexExtension(d);
  std::string name = withoutExtension(rt::alltrim(index), ext);
  if (cfg::isSqlDriver(d)) return rt::registry().call("SR_EXISTINDEX", {rt::Value(name)}).logicalOr(false);
  std::string path = name + ext;
  if (byListing) return listed(path);
  // The file test looks along the search path as the table store does for tables.
  if (listed(path)) return true;
  std::string found = ts::store().findTable(path);
  return !found.empty();
}

namespace {

// A missing or non-text argument gives "".
std::string textArg(std::span<rt::Value> args, std::size_t n) { return rt::arg(args, n).textOr(""); }

rt::Value existeTabela(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "EXISTETABELA");
  // A missing second argument means the file test, not a listing.
  return rt::Value(tableExists(textArg(args, 0), rt::arg(args, 1).logicalOr(false), textArg(args, 2)));
}
rt::Value existeIndice(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "EXISTEINDICE");
  return rt::Value(indexExists(textArg(args, 0), rt::arg(args, 1).logicalOr(false), textArg(args, 2)));
}

// Registering binds both routine names to these handlers.
const rt::RoutineRegistration kRoutines{{"EXISTETABELA", existeTabela}, {"EXISTEINDICE", existeIndice}};

}  // namespace

}  // namespace tables
