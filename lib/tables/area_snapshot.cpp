// SAVEAREA and RESTAREA.
#include "lib/tables/area_snapshot.h"

#include "lib/files/path_names.h"
#include "lib/config/table_driver.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

// fromValue rejects an array shorter than this and ignores any values after the twelfth.
constexpr std::size_t kSnapshotValues = 12;

// Trims the name and removes every ".DBF", matched without regard to case and searched again from
// the start after each removal, so "riitem.dbf" becomes "RIITEM" for the alias lookup.
std::string withoutDbf(std::string_view table) {
  std::string name = os::upperFileName(rt::alltrim(table));
  for (std::size_t at; (at = rt::upper(name).find(".DBF")) != std::string::npos;) name.erase(at, 4);
  return name;
}

}  // namespace

// Values follow the struct's numbered fields, with locks and index names as nested arrays, so the
// position is element 5 counting from 0.
rt::Value AreaSnapshot::toValue() const {
  rt::Array locks;
  for (long long r : lockedRecords) locks.emplace_back(r);
  rt::Array names;
  for (const std::string& n : indexNames) names.emplace_back(n);
  return rt::list(area, fileName, alias, areaInside, selected, position, rt::Value::array(std::move(locks)), filter,
                  rt::Value::array(std::move(names)), activeOrder, driver, folder);
}

// A value of the wrong type falls back to its default. Non-numeric locks and non-text index names
// are dropped. An empty array fails the size check, which is how RESTAREA turns SAVEAREA's empty
// result into a no-op.
std::optional<AreaSnapshot> AreaSnapshot::fromValue(const rt::Value& v) {
  if (!v.isArray() || v.arr().size() < kSnapshotValues) return std::nullopt;
  const rt::Array& a = v.arr();
  AreaSnapshot s;
  s.area = static_cast<int>(a[0].intOr(0));
  s.fileName = a[1].textOr("");
  s.alias = a[2].textOr("");
  s.areaInside = static_cast<int>(a[3].intOr(0));
  s.selected = a[4].logicalOr(false);
  s.position = a[5].intOr(0);
  if (a[6].isArray())
    for (const rt::Value& r : a[6].arr())
      if (r.isNumber()) s.lockedRecords.push_back(r.asInt());
  s.filter = a[7].textOr("");
  if (a[8].isArray())
    for (const rt::Value& n : a[8].arr())
      if (n.isText()) s.indexNames.push_back(n.text());
  s.activeOrder = static_cast<int>(a[9].intOr(0));
  s.driver = a[10].textOr("");
  s.folder = a[11].textOr("");
  // Without a file name there is nothing to reopen, so the list counts as malformed.
  if (s.fileName.empty()) return std::nullopt;
  return s;
}

// The table is looked up as an alias from its file-name part, so the same file open under another
// alias is not found. The file must also exist for the chosen driver.
std::optional<AreaSnapshot> saveArea(std::string_view table, bool close, std::string_view driver) {
  RT_FRAME("LIBTAB", "SAVEAREA");
  ts::TableStore& store = ts::store();
  const std::string d = driver.empty() ? cfg::defaultDriver() : std::string(driver);
  const int number = store.areaOf(files::fileNamePart(withoutDbf(table)));
  if (number == 0) return std::nullopt;
  ts::WorkArea* area = store.area(number);
  if (!area) return std::nullopt;
  const std::string full = area->fullPath();
  if (!tableExists(full, false, d)) return std::nullopt;

  AreaSnapshot s;
  s.area = number;
  s.fileName = files::fileNamePart(full, false);
  s.alias = area->alias();
  s.areaInside = area->number();
  s.selected = store.current() == number;
  // BOF is tested before EOF, so an area that is at both saves as -1.
  if (area->bof())
    s.position = -1;
  else if (area->eof())
    s.position = 0;
  else
    s.position = area->recNo();
  for (std::uint32_t r : area->lockedRecords()) s.lockedRecords.push_back(r);
  s.filter = area->filterText();
  // Orders are read from 1 up to orderCount, stopping early at the first empty name.
  for (int n = 1; n <= area->orderCount(); ++n) {
    std::string name = area->orderName(n);
    if (name.empty()) break;
    s.indexNames.push_back(name);
  }
  s.activeOrder = area->order();
  s.driver = d;
  // For drivers isLetoDriver accepts, no folder is kept, so restore joins names to an empty
  // folder.
  s.folder = cfg::isLetoDriver(d) ? std::string() : files::folderPart(full, false);
  // Closing comes after every value is read from the area.
  if (close) store.close(number);
  return s;
}

void restoreArea(const std::optional<AreaSnapshot>& snapshot) {
  RT_FRAME("LIBTAB", "RESTAREA");
  if (!snapshot) return;
  const AreaSnapshot& s = *snapshot;
  ts::TableStore& store = ts::store();
  OpenOptions options;
  // Index paths are rebuilt from the saved folder and the bare names.
  for (const std::string& name : s.indexNames) options.indexes.push_back(files::joinPath(s.folder, name));
  options.alias = s.alias;
  options.driver = s.driver;
  // The table goes back to its own work area when that area is free: it is selected and the
  // table reopened in it. When another table took the number meanwhile, a new area is used:
  // reopening in an occupied area would close a table of the caller's.
  if (store.areaOf(s.alias) == 0 && s.area > 0 && store.area(s.area) == nullptr) {
    store.select(s.area);
    options.area = s.area;
  }
  openIfClosed(files::joinPath(s.folder, s.fileName), options);
  // Found again by alias, not s.area, because the table may have gone to a new area when its own
  // was occupied.
  const int number = store.areaOf(s.alias);
  ts::WorkArea* area = number ? store.area(number) : nullptr;
  if (!area) return;
  // With no indexes reopened, the saved order is ignored.
  if (!options.indexes.empty()) area->setOrder(s.activeOrder);
  for (long long r : s.lockedRecords) area->lockRecord(static_cast<std::uint32_t>(r));
  // The two end states are rebuilt by stepping past the first or last record of the active order,
  // so at BOF the record is the first in index order.
  if (s.position == -1) {
    area->goTop();
    area->skip(-1);
  } else if (s.position == 0) {
    area->goBottom();
    area->skip(1);
  } else {
    // Any other value is a record number, which goTo uses whatever the order.
    area->goTo(static_cast<std::uint32_t>(s.position));
  }
}

namespace {

// Missing arguments mean an empty name, no closing and the default driver. No snapshot gives an
// empty array.
rt::Value saveAreaRoutine(std::span<rt::Value> args) {
  auto s = saveArea(rt::arg(args, 0).textOr(""), rt::arg(args, 1).logicalOr(false), rt::arg(args, 2).textOr(""));
  return s ? s->toValue() : rt::Value::array();
}
rt::Value restAreaRoutine(std::span<rt::Value> args) {
  restoreArea(AreaSnapshot::fromValue(rt::arg(args, 0)));
  return {};
}

// Registers both routines so callers reach them by name through rt::registry, as the tests do.
const rt::RoutineRegistration kRoutines{{"SAVEAREA", saveAreaRoutine}, {"RESTAREA", restAreaRoutine}};

}  // namespace

}  // namespace tables
