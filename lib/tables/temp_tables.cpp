/*
 * Creates indexed temporary work tables and answers small field-structure questions, each exposed
 * to the runtime by name through the registration at the end. createTempTable chooses memory or
 * disk and builds the structure with requestedStructure. It creates the table with failures
 * captured by catchingFailure, opens it exclusively with retries, then creates its indexes and
 * reattaches them. duplicateRecords collects every matching row before appending any, so rows it
 * appends are never rescanned. fieldsStructure and fieldLength may open a table for the question,
 * close it only if they opened it, and select the entry area again at the end.
 */
#include "lib/tables/temp_tables.h"

#include <chrono>
#include <thread>

#include "lib/errors/error_log.h"
#include "lib/tables/record_wait.h"
#include "lib/config/table_driver.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "lib/files/temp_names.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

// Three open attempts with a pause only between them, so a table that never opens costs at most
// two pauses (1 s) of sleep.
constexpr int kOpenAttempts = 3;
constexpr auto kOpenPause = std::chrono::milliseconds(500);
constexpr int kNoMemoryFileSystem = 1130;  // the operating-system code of a full memory file area

// Runs `f` with the first failure it raises kept in `failure` (answered "default") instead of
// reaching the error handler.
template <typename F>
bool catchingFailure(F f, std::optional<rt::ErrorRecord>& failure) {
  // createTempTable reuses one optional for the create and every open attempt, so it is cleared
  // here so that an earlier call's record never looks like this call's.
  failure.reset();
  // Only the first record is kept; later failures in the same call are answered the same way but
  // dropped. The handler this replaces is returned and put back on both exits below.
  rt::ErrorHandler previous = rt::installErrorHandler([&](rt::ErrorRecord& e) {
    if (!failure) failure = e;
    return rt::HandlerAnswer::fallBack();
  });
  bool ok = false;
  try {
    ok = f();
  } catch (...) {
    rt::installErrorHandler(previous);
    throw;
  }
  rt::installErrorHandler(previous);
  return ok;
}

// pos is 1-based as fieldPos returns it; every caller passes only pos > 0. Returns the spec by
// value.
ts::FieldSpec specOf(ts::WorkArea& a, int pos) { return a.structure()[static_cast<std::size_t>(pos - 1)]; }

// The four-element row ACREATESTRUCT returns: name, type as one-character text, length, decimals.
rt::Value specValue(const ts::FieldSpec& f) {
  return rt::list(f.name, std::string(1, f.type), f.length, f.decimals);
}

// The structure asked of DBCREATETEMP (see TempTableRequest::fields).
ts::TableStructure requestedStructure(const rt::Value& fields) {
  ts::TableStructure out;
  ts::WorkArea* current = ts::store().currentArea();
  // Nil or an empty array copies the whole structure of the current area; with no current area the
  // structure comes back empty.
  if (fields.isNil() || (fields.isArray() && fields.arr().empty())) {
    if (current) out = current->structure();
    return out;
  }
  // Any other non-array value, such as a single text, yields an empty structure.
  if (!fields.isArray()) return out;
  const rt::Array& list = fields.arr();
  // The first element decides the form of the whole list; the list is not empty here because that
  // case returned above.
  if (list[0].isText()) {
    for (const rt::Value& n : list) {
      if (!n.isText() || !current) continue;
      // Names are trimmed and upper-cased, so "qtd" finds QTD; unknown names are skipped and the
      // order of the list is kept, as the test's {"qtd", "CODIGO", "NAOHA"} gives QTD then CODIGO.
      const int pos = current->fieldPos(rt::upper(rt::alltrim(n.text())));
      if (pos > 0) out.push_back(specOf(*current, pos));
    }
    return out;
  }
  for (const rt::Value& e : list) {
    if (!e.isArray() || e.arr().size() < 3) continue;
    const rt::Array& f = e.arr();
    ts::FieldSpec s;
    s.name = rt::upper(rt::alltrim(f[0].textOr("")));
    // A non-text type becomes "C", and so does empty text; only the first letter counts, so
    // "numeric" gives 'N'.
    const std::string type = rt::upper(f[1].textOr("C"));
    s.type = type.empty() ? 'C' : type[0];
    // Length falls back to 0 when not a number; decimals to 0 when absent or not a number.
    s.length = static_cast<int>(f[2].intOr(0));
    s.decimals = f.size() > 3 ? static_cast<int>(f[3].intOr(0)) : 0;
    out.push_back(s);
  }
  return out;
}

}  // namespace

std::string createTempTable(const TempTableRequest& request) {
  RT_FRAME("DBCREATETEMP", "DBCREATETEMP");
  ts::TableStore& store = ts::store();
  bool inMemory = false;
  // Memory is considered unless inMemory is explicitly false; when the TEMPMEM logical is set it
  // overrides the availability check in either direction.
  if (!request.inMemory.has_value() || *request.inMemory) {
    inMemory = files::memoryFilesAvailable();
    if (auto forced = rt::variables().getIf("TEMPMEM", 'L')) inMemory = forced->logical();
  }
  const std::string name = files::tempNameByDate();
  const std::string alias = request.alias.empty() ? name : request.alias;
  // The memory prefix goes only on the table path, so the alias stays the plain generated name.
  std::string table = (inMemory ? std::string(ts::kMemPrefix) : std::string()) + name;
  const std::string driver = request.driver.empty() ? cfg::defaultDriver() : request.driver;
  const ts::TableStructure structure = requestedStructure(request.fields);

  std::optional<rt::ErrorRecord> failure;
  bool created = catchingFailure([&] { return store.create(table, structure, driver); }, failure);
  // Falls back to disk only for the full-memory-area code on a memory table; the retry is not
  // wrapped, so its failures reach the normal handler.
  if (!created && failure && failure->osCode == kNoMemoryFileSystem && inMemory) {
    table = name;
    created = store.create(table, structure, driver);
  } else if (!created && failure) {
    err::writeErrorLog(*failure);
    rt::raiseError(*failure);
    return "";
  }
  // The store can refuse without raising anything; then "" comes back with nothing logged.
  if (!created) return "";

  bool opened = false;
  for (int attempt = 1; attempt <= kOpenAttempts && !opened; ++attempt) {
    ts::OpenRequest open;
    open.path = table;
    open.alias = alias;
    open.mode = ts::OpenMode::Exclusive;
    open.driver = driver;
    opened = catchingFailure([&] { return store.open(open); }, failure);
    if (!opened) {
      if (failure) {
        // The table path is added to the record's arguments so the log shows which file would not
        // open.
        failure->args.push_back(rt::Value(table));
        err::writeErrorLog(*failure);
      }
      // No pause after the last attempt.
      if (attempt < kOpenAttempts) std::this_thread::sleep_for(kOpenPause);
    }
  }
  // The original waits without limit for the alias to become current, which never ends when
  // every attempt failed: here the answer is then "".
  if (!opened || store.select(alias) == 0) return "";
  // select succeeded, so the current area is the new table and all indexes below are built on it.
  ts::WorkArea* area = store.currentArea();

  std::vector<std::string> bags;
  for (std::size_t n = 0; n < request.keys.size(); ++n) {
    // The first key always goes into a bag named after the table. Later keys get their own
    // generated TMI/NTX file only under an SQL driver or DBFNTX; any other driver keeps every key
    // in the table's bag.
    std::string bag = n == 0 ? table : files::tempNameByDate("TMI", "NTX");
    if (n > 0 && !cfg::isSqlDriver(driver) && rt::upper(driver) != "DBFNTX") bag = table;
    ts::IndexRequest index;
    index.file = bag;
    index.key = request.keys[n].key;
    index.forCondition = request.keys[n].condition;
    // Descending applies only to keys without a condition.
    index.descending = request.keys[n].condition.empty() && request.descending;
    area->createIndex(index);
    // Bags are listed once each, in order of first use, so a bag shared by several keys is
    // attached only once.
    if (std::find(bags.begin(), bags.end(), bag) == bags.end()) bags.push_back(bag);
  }
  if (!request.keys.empty()) {
    // Closing and reattaching in bag order makes order 1 the first key; the test's two keys give
    // orderCount 2 with order 1 on NOME.
    area->closeIndexes();
    for (const std::string& bag : bags) area->attachIndex(bag);
    area->setOrder(1);
  }
  return alias;
}

void duplicateRecords(const rt::Value& condition, const rt::Value& replacements, bool fromCurrent) {
  RT_FRAME("DUPLREG", "DUPLREG");
  ts::WorkArea* a = ts::store().currentArea();
  if (!a) return;
  // Saved before the scan moves the record pointer, for the final goTo.
  const std::uint32_t current = a->recNo();
  const bool atEnd = a->eof();
  rt::CompiledExpression test;
  // A text condition that does not compile ends the call with nothing appended. A value that is
  // neither text nor block leaves `test` empty, which copies only the current record.
  if (condition.isText()) {
    test = rt::compileExpression(condition.text());
    if (!test) return;
  } else if (condition.isBlock()) {
    rt::BlockRef block = condition.blockRef();
    test = [block] { return block->body({}); };
  }

  // The copies: every field's value, in record order.
  std::vector<std::vector<rt::Value>> copies;
  auto copyCurrent = [&] {
    std::vector<rt::Value> row;
    for (int f = 1; f <= a->fieldCount(); ++f) row.push_back(a->fieldGet(f));
    copies.push_back(std::move(row));
  };
  if (!test) {
    // At end of file there is no current record, so nothing is copied.
    if (!atEnd) copyCurrent();
  } else {
    if (!fromCurrent) a->goTop();
    // Only a logical true counts; any other result of the condition skips the record.
    for (; !a->eof(); a->skip(1)) {
      rt::Value v = test();
      if (v.isLogical() && v.logical()) copyCurrent();
    }
  }
  // Replacements go into the collected copies, never the source records. Entries need a text name;
  // unknown names are ignored, and the name is only trimmed here.
  for (auto& row : copies) {
    if (replacements.isArray()) {
      for (const rt::Value& r : replacements.arr()) {
        if (!r.isArray() || r.arr().size() < 2 || !r.arr()[0].isText()) continue;
        const int pos = a->fieldPos(rt::alltrim(r.arr()[0].text()));
        if (pos > 0) row[static_cast<std::size_t>(pos - 1)] = r.arr()[1];
      }
    }
  }
  for (const auto& row : copies) {
    // When no blank record can be appended, the remaining copies are dropped; those already
    // appended stay.
    if (!appendBlankWaiting()) break;
    for (std::size_t f = 0; f < row.size(); ++f) a->fieldPut(static_cast<int>(f + 1), row[f]);
    a->flush();
  }
  // At end of file the pointer goes back past the last record (recCount() + 1, counting the new
  // ones); otherwise to the saved number, e.g. record 2 in the test.
  a->goTo(atEnd ? a->recCount() + 1 : current);
}

bool dropTable(std::string_view table, std::string_view driverArg) {
  RT_FRAME("DBCREATETEMP", "APAGATABELA");
  // With no driver given, the driver comes from the table's association.
  const std::string driver = driverArg.empty() ? cfg::associateDriver(table) : std::string(driverArg);
  if (cfg::isSqlDriver(driver)) {
    rt::registry().call("SR_DROPTABLE", {rt::Value(std::string(table))});
  } else {
    std::string name = os::upperFileName(rt::alltrim(table));
    // Every ".DBF" is removed, then one is appended: "apagar.dbf" becomes "APAGAR" then
    // "APAGAR.DBF". The search runs on an upper-cased copy, whose positions match because name is
    // already upper-case.
    for (std::size_t at; (at = rt::upper(name).find(".DBF")) != std::string::npos;) name.erase(at, 4);
    name += ".DBF";
    // An existing file is looked up ignoring case; with none found, the upper-case name is
    // removed.
    const std::string found = os::findIgnoringCase(name);
    os::remove(found.empty() ? name : found);
  }
  // The result is whether the table is gone, so a table that never existed also gives true, as the
  // test shows for NAOHA.
  return !tableExists(table, false, driver);
}

rt::Value fieldsStructure(const std::vector<std::string>& names, std::string_view table) {
  RT_FRAME("DBCREATETEMP", "ACREATESTRUCT");
  ts::TableStore& store = ts::store();
  const int selected = store.current();
  bool openedHere = false;
  int tableArea = selected;
  if (!table.empty()) {
    openedHere = openIfClosed(table);
    // 0 when the table's alias is not open, which makes every name without its own alias skipped.
    tableArea = store.areaOf(aliasFor(table));
  }
  rt::Array out;
  for (const std::string& raw : names) {
    std::string field = rt::alltrim(raw);
    int areaNo = tableArea;
    // "alias->field" picks the area for this name only, e.g. "OUTRO->VALOR" reads OUTRO even when
    // `table` is RIITEM.
    if (std::size_t arrow = field.find("->"); arrow != std::string::npos) {
      areaNo = store.areaOf(rt::alltrim(field.substr(0, arrow)));
      field = rt::alltrim(field.substr(arrow + 2));
    }
    ts::WorkArea* a = areaNo ? store.area(areaNo) : nullptr;
    const int pos = a ? a->fieldPos(field) : 0;
    // Names with no area or no such field are left out, so the result can be shorter than `names`:
    // four names give three rows in the test.
    if (pos > 0) out.push_back(specValue(specOf(*a, pos)));
  }
  // Closes only what this call opened, then selects the entry area again, since opening may have
  // changed the selection.
  if (openedHere && tableArea) store.close(tableArea);
  store.select(selected);
  return rt::Value::array(std::move(out));
}

int fieldLength(std::string_view qualified) {
  RT_FRAME("DBCREATETEMP", "TAMANHOCAMPO");
  ts::TableStore& store = ts::store();
  std::string text = rt::alltrim(qualified);
  std::string alias, field = text;
  if (std::size_t arrow = text.find("->"); arrow != std::string::npos) {
    alias = rt::alltrim(text.substr(0, arrow));
    field = rt::alltrim(text.substr(arrow + 2));
  }
  const int selected = store.current();
  // No alias means the current area. An alias not open gives 0, which the block below then opens
  // read-only.
  int areaNo = alias.empty() ? selected : store.areaOf(alias);
  bool openedHere = false;
  if (!alias.empty() && areaNo == 0) {
    OpenOptions open;
    open.mode = kOpenReadOnly;
    openedHere = openIfClosed(alias, open);
    areaNo = store.areaOf(aliasFor(alias));
  }
  ts::WorkArea* a = areaNo ? store.area(areaNo) : nullptr;
  const int pos = a ? a->fieldPos(field) : 0;
  // 0 both for no area and for no such field.
  const int length = pos > 0 ? specOf(*a, pos).length : 0;
  if (openedHere && areaNo) store.close(areaNo);
  store.select(selected);
  return length;
}

std::string databaseInfo() {
  RT_FRAME("DBCREATETEMP", "DATABASEINFO");
  const std::string driver = cfg::defaultDriver();
  if (!cfg::isSqlDriver(driver)) return driver;
  // The version part is "" when SR_VERSION does not return text.
  return driver + " - " + rt::registry().call("SR_VERSION").textOr("");
}

namespace {

std::vector<std::string> textList(const rt::Value& v) {
  std::vector<std::string> out;
  // A single text gives one name, an array gives one per element with non-text elements as "", and
  // anything else gives none.
  if (v.isText()) out.push_back(v.text());
  if (v.isArray())
    for (const rt::Value& e : v.arr()) out.push_back(e.textOr(""));
  return out;
}

// Positional arguments: fields, keys, inMemory, driver, alias, descending.
rt::Value dbCreateTempRoutine(std::span<rt::Value> args) {
  TempTableRequest r;
  r.fields = rt::arg(args, 0);
  const rt::Value& keys = rt::arg(args, 1);
  // A key is either text or {key, condition}; anything else is skipped.
  auto keyOf = [](const rt::Value& k) -> std::optional<TempKey> {
    if (k.isText()) return TempKey{k.text(), ""};
    if (k.isArray() && !k.arr().empty() && k.arr()[0].isText())
      return TempKey{k.arr()[0].text(), k.arr().size() > 1 ? k.arr()[1].textOr("") : ""};
    return std::nullopt;
  };
  if (keys.isText()) r.keys.push_back({keys.text(), ""});
  if (keys.isArray())
    for (const rt::Value& k : keys.arr())
      if (auto key = keyOf(k)) r.keys.push_back(*key);
  // Only a logical third argument sets inMemory; anything else leaves it unset, which still means
  // memory when possible.
  if (rt::arg(args, 2).isLogical()) r.inMemory = rt::arg(args, 2).logical();
  r.driver = rt::arg(args, 3).textOr("");
  r.alias = rt::arg(args, 4).textOr("");
  r.descending = rt::arg(args, 5).logicalOr(false);
  return rt::Value(createTempTable(r));
}

const rt::RoutineRegistration kRoutines{
    {"DBCREATETEMP", dbCreateTempRoutine},
    {"DUPLREG",
     [](std::span<rt::Value> args) {
       // The third argument defaults to true, so the scan starts at the current record unless
       // false is passed.
       duplicateRecords(rt::arg(args, 0), rt::arg(args, 1), rt::arg(args, 2).logicalOr(true));
       return rt::Value();
     }},
    {"APAGATABELA",
     [](std::span<rt::Value> args) {
       return rt::Value(dropTable(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr("")));
     }},
    {"ACREATESTRUCT",
     [](std::span<rt::Value> args) { return fieldsStructure(textList(rt::arg(args, 0)), rt::arg(args, 1).textOr("")); }},
    {"TAMANHOCAMPO", [](std::span<rt::Value> args) { return rt::Value(fieldLength(rt::arg(args, 0).textOr(""))); }},
    {"DATABASEINFO", [](std::span<rt::Value>) { return rt::Value(databaseInfo()); }},
};

}  // namespace

}  // namespace tables
