// ABREARQ, ARQCONS, FECHATABELA, DBPATH and _ABRINDO.
//
// ABREARQ is the library's only road to opening a table. When another workstation holds the
// file, the open is refused with a sharing violation; instead of an error the routine shows
// who is running and tries again every 3 seconds, with no limit, hot keys usable meanwhile.
#include "lib/tables/table_open.h"

#include <cmath>

#include "lib/config/active_runs.h"
#include "lib/files/path_names.h"
#include "lib/tables/soft_failures.h"
#include "lib/config/table_driver.h"
#include "lib/tables/table_swap.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr std::string_view kOpeningVariable = "_ABRINDO";
constexpr double kPollSeconds = 3;
constexpr std::string_view kWaitColours = "W+/N, N/W,,, N/BG";

void setOpeningText(std::string text) { rt::variables().set(kOpeningVariable, rt::Value(std::move(text))); }

// The table name as ABREARQ keeps it: trimmed, a trailing ".DBF" removed, upper-cased (the
// file-name part only, on a host whose folders are case-sensitive).
std::string normaliseTableName(std::string_view table) {
  return os::upperFileName(files::withoutTrailing(rt::alltrim(table), ts::kTableExtension));
}

// The path the store is asked to open: the table file as the folder holds it (the folders and
// the name looked up without regard to case) when it is there; otherwise the name as given, so
// the store searches SET PATH and reports what is missing. A table named by the exact path of
// its file, as the table store or a folder listing gives it ("/dados/loja\1/riprod.dbf"), is
// opened as it is: translating or upper-casing it could name another file (a twin differing
// in case, or a folder path the backslash was never meant to separate).
std::string storePathOf(const std::string& name, std::string_view given) {
  const std::string exact = rt::alltrim(given);
  if (exact.size() > 4 && rt::upper(exact.substr(exact.size() - 4)) == ts::kTableExtension &&
      os::isRegularFile(exact))
    return exact;
  if (ts::isMemPath(name)) return name;
  const std::string found = os::findCase(name + std::string(ts::kTableExtension));
  return os::exists(found) ? found : os::hostPath(name);
}

// While a structure change swaps a table's files, its name holds no file between the first
// rename and the third: the table is held by that run then, not missing.
bool nameEmptiedBySwap(const std::string& name) {
  if (ts::isMemPath(name)) return false;
  if (os::exists(os::findCase(name + std::string(ts::kTableExtension)))) return false;
  return swapUnderWay();
}

// An index file as the folder holds it, the driver's extension added when it has none.
std::string indexPathOf(const std::string& index, const std::string& driver) {
  std::string name = rt::alltrim(index);
  if (name.find('.', os::fileNameStart(name)) == std::string::npos) name += cfg::indexExtension(driver);
  return os::findCase(name);
}

bool containsNoCase(std::string_view text, std::string_view part) {
  return rt::upper(text).find(rt::upper(part)) != std::string::npos;
}

// Colour and output device as they were; put back when the open is done.
class ScreenStateGuard {
 public:
  ScreenStateGuard()
      : colour_(scr::screen().colour()), device_(scr::screen().setDevice("SCREEN")) {}
  ~ScreenStateGuard() {
    scr::screen().setDevice(device_);
    scr::screen().setColour(colour_);
  }

 private:
  std::string colour_;
  std::string device_;
};

// The lines of the wait box: the table, the read-only note, who is running.
// A list, so that the box shows each on a row of its own.
rt::Value heldMessage(const std::string& name, const std::string& driver) {
  std::vector<std::string> lines;
  lines.push_back("Arquivo (" + rt::alltrim(rt::upper(name)) + ") Sendo Usado. Aguarde Liberacao !!!");
  if (containsNoCase(driver, "DBF") && os::isReadOnly(os::findCase(name + ".dbf")))
    lines.push_back("Atributo Somente Leitura");
  lines.push_back("Usuarios ativos");
  std::vector<std::string> mine, others;
  cfg::activeRuns(&mine, &others);
  lines.insert(lines.end(), mine.begin(), mine.end());
  lines.insert(lines.end(), others.begin(), others.end());
  rt::Array message;
  for (const std::string& l : lines) message.emplace_back(l);
  return rt::Value::array(std::move(message));
}

void showHeldAndWait(const std::string& name, const std::string& driver) {
  if (auto delay = rt::variables().getIf("_DELAYOPEN", 'N'); delay && delay->asDouble() > 0)
    scr::screen().inkey(delay->asDouble(), scr::mask::kKeyboard);
  ui::MessageBoxRequest box;
  box.colour = std::string(kWaitColours);
  box.top = static_cast<int>(std::floor(0.7 * scr::screen().maxRow()));
  ui::BoxToken token = ui::openMessageBox(heldMessage(name, driver), box);
  scr::screen().inkey(kPollSeconds, scr::mask::kKeyboard);  // hot keys run during the wait
  ui::closeMessageBox(token);
}

// CHKINDICE: an attached order must have a name. An order without one is attached again, at
// most twice more; then the error handler hears of it (it may retry or let the open go on).
void checkOrderName(ts::WorkArea& area, int order, const std::string& index) {
  for (int attempt = 0; attempt < 2 && area.orderName(order).empty(); ++attempt) area.attachIndex(index);
  if (!area.orderName(order).empty()) return;
  rt::ErrorRecord record = rt::ErrorRecord::make(rt::ErrorCode::Open, ts::kSubsystem, ts::subcode::kOpenIndex,
                                                 "CHKINDICE");
  record.fileName = index;
  record.canRetry = true;
  record.canDefault = true;
  rt::raiseUntilDone(record, [&](rt::ErrorRecord&) {
    area.attachIndex(index);
    return !area.orderName(order).empty();
  });
}

void registerOpened(const std::string& name, const OpenOptions& o, int mode, std::optional<int> order, int area,
                    const std::string& alias) {
  auto registry = rt::variables().getIf("CTRLUSO", 'A');
  if (!registry) return;
  for (const rt::Value& entry : registry->arr())
    if (entry.isArray() && !entry.arr().empty() && entry.arr()[0].isText() && entry.arr()[0].text() == name) return;
  rt::Array indexes;
  for (const std::string& i : o.indexes) indexes.emplace_back(i);
  registry->arr().push_back(rt::list(name, rt::Value::array(std::move(indexes)), mode,
                                     order ? rt::Value(*order) : rt::Value(), area, alias));
}

}  // namespace

std::string openingText() { return rt::variables().get(kOpeningVariable).textOr(""); }

std::string aliasFor(std::string_view tableOrAlias) {
  // The file name alone: the split drops a folder and "MEM:" alike.
  std::string a = rt::alltrim(os::splitPath(tableOrAlias).fileName());
  for (char& c : a)
    if (c == ' ') c = '_';
  return a;
}

// The whole of ABREARQ; `alreadyOpen` tells the caller that the early return was taken.
static int openTableImpl(std::string_view table, const OpenOptions& o, bool& alreadyOpen) {
  RT_FRAME("LIBTAB", "ABREARQ");
  alreadyOpen = false;
  setOpeningText(std::string(table));
  const std::string name = normaliseTableName(table);
  const std::string alias = aliasFor(o.alias.empty() ? name : o.alias);
  const std::string driver = o.driver.empty() ? cfg::associateDriver(name) : o.driver;
  std::vector<std::string> indexes = o.indexes;
  std::optional<int> order = o.order;

  ts::TableStore& store = ts::store();
  if (int existing = store.areaOf(alias); existing != 0) {
    store.select(existing);
    if (order)
      if (ts::WorkArea* a = store.area()) a->setOrder(*order);
    alreadyOpen = true;
    return o.area;
  }

  ScreenStateGuard screenState;
  auto epoch = rt::variables().getIf("SETYEAR", 'N');
  rt::settings().set(rt::SetId::Epoch, epoch ? *epoch : rt::Value(1940));

  const int mode = (o.mode == kOpenExclusive || o.mode == kOpenReadOnly) ? o.mode : kOpenShared;
  ts::OpenRequest request;
  request.path = storePathOf(name, table);
  request.alias = alias;
  request.mode = mode == kOpenExclusive ? ts::OpenMode::Exclusive
                 : mode == kOpenReadOnly ? ts::OpenMode::ReadOnly
                                         : ts::OpenMode::Shared;
  request.newArea = o.area == 0;
  request.driver = driver;

  for (;;) {
    if (!os::isRegularFile(request.path) && nameEmptiedBySwap(name)) {
      showHeldAndWait(name, driver);
      request.path = storePathOf(name, table);
      continue;
    }
    RT_LINE();
    const OpenAttempt attempt = tryOpen(request);
    if (attempt.opened) break;
    if (!attempt.heldByOthers) {
      // Any other failure went to the error handler, which let the open fail softly.
      setOpeningText("");
      return 0;
    }
    showHeldAndWait(name, driver);
  }

  ts::WorkArea* area = store.area();
  if (!o.password.empty() && area->encrypted()) area->decrypt(o.password);
  const int result = store.current();
  area->closeIndexes();

  const bool compound = rt::upper(driver) == "DBFCDX" || cfg::isSqlDriver(driver);
  if (compound && !indexes.empty()) {
    if (!order) order = 1;
    indexes.resize(1);
  }
  std::string opening = openingText();
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const std::string& index = indexes[i];
    rt::variables().set("CARQNTX" + std::to_string(n), rt::Value(index));
    opening += ", " + index;
    setOpeningText(opening);
    const std::string tag = area->orderName(n);
    if (compound && !tag.empty() && containsNoCase(index, tag)) continue;
    const std::string indexPath = indexPathOf(index, driver);
    area->attachIndex(indexPath);
    if (rt::variables().getIf("CHKINDICE", 'L').value_or(rt::Value(false)).logical())
      checkOrderName(*area, n, indexPath);
  }
  if (order) area->setOrder(*order);
  registerOpened(name, o, mode, order, result, alias);
  setOpeningText("");
  return result;
}

int openTable(std::string_view table, const OpenOptions& options) {
  bool alreadyOpen = false;
  return openTableImpl(table, options, alreadyOpen);
}

bool openIfClosed(std::string_view table, const OpenOptions& options) {
  RT_FRAME("LIBTAB", "ARQCONS");
  ts::TableStore& store = ts::store();
  // The alias the open would use: otherwise a table asked for with its extension would not be
  // found open and would be opened a second time.
  std::string lookFor = options.alias.empty() ? aliasFor(normaliseTableName(table)) : aliasFor(options.alias);
  const int existing = store.areaOf(lookFor);
  if (existing == 0) {
    openTable(table, options);
    return true;
  }
  store.select(existing);
  ts::WorkArea* area = store.area();
  if (options.mode != kOpenReadOnly && area->readOnly()) {
    const std::uint32_t record = area->recNo();
    const rt::Value top = area->scopeTop();
    const rt::Value bottom = area->scopeBottom();
    store.close(existing);
    store.select(existing);
    OpenOptions again = options;
    again.area = existing;
    openTable(table, again);
    if (ts::WorkArea* reopened = store.area()) {
      reopened->goTo(record);
      reopened->setScopeTop(top);
      reopened->setScopeBottom(bottom);
    }
  }
  return false;
}

void closeTable(std::string_view password) {
  RT_FRAME("LIBTAB", "FECHATABELA");
  ts::TableStore& store = ts::store();
  if (!password.empty())
    if (ts::WorkArea* a = store.area()) a->encrypt(password);
  store.close();
}

std::string tablePath(std::string_view alias) {
  ts::TableStore& store = ts::store();
  int number = store.current();
  if (!alias.empty() && (number = store.areaOf(alias)) == 0) return "";
  ts::WorkArea* a = store.area(number);
  return a ? a->fullPath() : std::string();
}

OpenOptions openOptionsFrom(std::span<rt::Value> args) {
  OpenOptions o;
  const rt::Value& idx = rt::arg(args, 1);
  if (idx.isText() && !rt::alltrim(idx.text()).empty()) o.indexes.push_back(rt::alltrim(idx.text()));
  if (idx.isArray())
    for (const rt::Value& v : idx.arr())
      if (v.isText()) o.indexes.push_back(rt::alltrim(v.text()));
  o.mode = static_cast<int>(rt::arg(args, 2).intOr(kOpenShared));
  if (rt::arg(args, 3).isNumber()) o.order = static_cast<int>(rt::arg(args, 3).asInt());
  o.area = static_cast<int>(rt::arg(args, 4).intOr(0));
  o.alias = rt::arg(args, 5).textOr("");
  o.driver = rt::arg(args, 6).textOr("");
  o.connection = rt::arg(args, 7).textOr("");
  o.password = rt::arg(args, 8).textOr("");
  return o;
}

namespace {

OpenOptions optionsFrom(std::span<rt::Value> args) { return openOptionsFrom(args); }

rt::Value abreArq(std::span<rt::Value> args) {
  bool alreadyOpen = false;
  int area = openTableImpl(rt::arg(args, 0).textOr(""), optionsFrom(args), alreadyOpen);
  if (alreadyOpen) return rt::arg(args, 4);  // the fifth argument exactly as passed
  return rt::Value(area);
}
rt::Value arqCons(std::span<rt::Value> args) {
  return rt::Value(openIfClosed(rt::arg(args, 0).textOr(""), optionsFrom(args)));
}
rt::Value fechaTabela(std::span<rt::Value> args) {
  closeTable(rt::arg(args, 0).textOr(""));
  return {};
}
rt::Value dbPath(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "DBPATH");
  return rt::Value(tablePath(rt::arg(args, 0).textOr("")));
}

const rt::RoutineRegistration kRoutines{
    {"ABREARQ", abreArq}, {"ARQCONS", arqCons}, {"FECHATABELA", fechaTabela}, {"DBPATH", dbPath}};

}  // namespace

}  // namespace tables
