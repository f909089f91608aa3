/*
 * Packs a table and rebuilds its index files, reporting on the screen as it goes. generateIndexes
 * first repairs an interrupted swap and clears leftover rebuild files. It then opens the table
 * exclusive or read-only, packs it beside itself when allowed, and builds each definition's index
 * in turn. Run-time variables carry the shared progress state: NTOTARQS and NCONTARQ drive the
 * overall bar across calls, and NCOMPLETE and NPERCENT hold the per-index percentage that
 * showIndexProgress computes and draws. indexExtensionOf maps a driver name to an index extension,
 * and the three routine names are registered at the end.
 */
#include "lib/tables/index_generation.h"

#include <algorithm>

#include "lib/tables/in_use.h"
#include "lib/files/maintenance_log.h"
#include "lib/files/path_names.h"
#include "lib/config/table_driver.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "lib/tables/table_pack.h"
#include "lib/tables/table_swap.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/transform.h"
#include "platform/runtime/variables.h"
#include "platform/screen/colour_kept.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr int kNameRow = 11;
constexpr int kStatusRow = 12;
constexpr int kNameCol = 25;
constexpr int kPercentCol = 40;
constexpr int kCountCol = 52;
constexpr int kDescriptionRow = 13;
constexpr int kDescriptionCol = 17;
constexpr std::size_t kDescriptionWidth = 46;
constexpr int kBarRow = 15;
constexpr int kBarCol = 15;
constexpr int kBarWidth = 50;
// Cleared over the name fields before a new name is written, so a shorter name leaves no tail of
// the previous one.
const std::string kTwelveBlanks(12, ' ');

// getIf is asked for type 'L', so a variable that is absent or found under another type yields the
// fallback.
bool logicalVar(const char* name, bool fallback) {
  auto v = rt::variables().getIf(name, 'L');
  return v ? v->logical() : fallback;
}
double numberVar(const char* name) {
  auto v = rt::variables().getIf(name, 'N');
  return v ? v->asDouble() : 0;
}
bool colourSchemeOn() { return logicalVar("LCONFCOR", false); }
// With LCONFCOR off or absent the fallback colour is used even when the variable is set.
std::string colourVar(const char* name, const char* fallback) {
  auto v = rt::variables().getIf(name, 'C');
  return colourSchemeOn() && v ? v->text() : std::string(fallback);
}

// The record count as "@EZ 999,999" shows it: up to six digits with a point between thousands,
// blank when zero. A count past 999999 keeps all its digits instead of the picture's asterisks.
std::string countText(std::uint64_t count) {
  // Zero gives seven blanks. 429 gives "    429"; 123456 gives " 123.456"; 1234567 puts a point
  // before each group of three counted from the right, giving "1.234.567".
  if (count == 0) return std::string(7, ' ');
  std::string digits = std::to_string(count), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return rt::padLeft(out, std::max<std::size_t>(7, out.size()));
}

// NPERCENT as "@EZ 999.99" shows it on the status row: decimal comma, blank when zero.
std::string percentText(double percent) {
  return rt::transform(rt::Value::number(percent, 2), "@EZ 999.99");
}

void drawOverallBar() {
  const double total = numberVar("NTOTARQS");
  if (total == 0) return;
  const double done = numberVar("NCONTARQ");
  // NCONTARQ 1 of NTOTARQS 2 gives 1*100/2/2 = 25 characters, and 2 of 2 gives 50. The clamp keeps
  // a count past the total, or a negative one, within 0..kBarWidth.
  int width = static_cast<int>(done * 100 / total / 2);
  width = std::clamp(width, 0, kBarWidth);
  // A width of 0 writes nothing, so whatever is already on the bar row stays.
  if (width == 0) return;
  const char mark = logicalVar("NEWWINDOW", false) ? ' ' : '\xDB';  // █, or a blank in a window
  scr::screen().write(kBarRow, kBarCol, std::string(static_cast<std::size_t>(width), mark),
                      colourVar("CCORBARRA", "BG/N+"));
}

void countOneFile() {
  // The stored count is truncated to an integer before one is added; a missing NCONTARQ starts
  // from 0.
  rt::variables().set("NCONTARQ", rt::Value(static_cast<long long>(numberVar("NCONTARQ")) + 1));
  drawOverallBar();
}

bool endsWithDbf(const std::string& name) {
  // The extension is compared upper-cased, so "x.dbf" and "X.DBF" both match.
  return name.size() >= 4 && rt::upper(name.substr(name.size() - 4)) == ".DBF";
}

// Leaves the automatic opening of an index named like the table as the caller had it.
class AutoOpenOff {
 public:
  // Saves the setting and switches it off. The destructor restores it on every return from
  // generateIndexes; copying is deleted so the restore happens once.
  AutoOpenOff() : saved_(rt::settings().get(rt::SetId::AutoOpen)) { rt::settings().set(rt::SetId::AutoOpen, false); }
  ~AutoOpenOff() { rt::settings().set(rt::SetId::AutoOpen, saved_); }
  AutoOpenOff(const AutoOpenOff&) = delete;
  AutoOpenOff& operator=(const AutoOpenOff&) = delete;

 private:
  rt::Value saved_;
};

// The development station writes what it builds to GERAINDEX.LOG.
bool developmentStation() {
  // Both the host name and the AMBIENTE environment value must match.
  return rt::upper(os::hostName()) == "ESTDEV" && os::environment("AMBIENTE").value_or("") == "CORVAN";
}

}  // namespace

std::string indexExtensionOf(std::string_view table, std::string_view driver) {
  // Upper-casing first lets "dbfntx" match. rfind(…, 0) == 0 is a prefix test, so any name
  // starting with DBFNTX gives ".ntx".
  const std::string d = rt::upper(driver.empty() ? cfg::associateDriver(table) : std::string(driver));
  if (d.rfind("DBFNTX", 0) == 0) return ".ntx";
  if (d.rfind("DBFCDX", 0) == 0) return ".cdx";
  return "";
}

bool showIndexProgress() {
  RT_FRAME("GERAINDEX", "NTXPROGRESS");
  // A missing NCOMPLETE counts as 0, so the first call stores 1.
  const long long complete = static_cast<long long>(numberVar("NCOMPLETE")) + 1;
  rt::variables().set("NCOMPLETE", rt::Value(complete));
  ts::WorkArea* a = ts::store().currentArea();
  const std::uint32_t records = a ? a->recCount() : 0;
  // With 40 records and NCOMPLETE now 40 this gives 100. No current area or zero records gives 0
  // instead of a division by zero.
  const double percent = records > 0 ? static_cast<double>(complete) / records * 100 : 0;
  rt::variables().set("NPERCENT", rt::Value::number(percent, 2));
  const std::string colour = colourVar("CCORJAN", "N/W");
  scr::screen().write(kStatusRow, kPercentCol, rt::transform(rt::Value::number(percent, 2), "999.99"), colour);
  scr::screen().write(kStatusRow, kPercentCol + 6, "%", colour);
  // Always true; the routine's result carries no status.
  return true;
}

void generateIndexes(std::string_view table, const std::vector<IndexDefinition>& definitions, std::string_view driverArg) {
  RT_FRAME("GERAINDEX", "GERAINDEX");
  scr::ColourKept colours;
  AutoOpenOff autoOpen;
  const std::string driver = driverArg.empty() ? cfg::associateDriver(table) : std::string(driverArg);
  const std::string ext = indexExtensionOf(table, driver);
  const bool exclusiveWanted = logicalVar("_EXCL_INDEX", true);
  // Without an overall total the file count starts again at 0 on each call.
  if (numberVar("NTOTARQS") == 0) rt::variables().set("NCONTARQ", rt::Value(0));
  const bool perIndexProgress = logicalVar("LNTXPROG", false);
  const bool withOverall = numberVar("NTOTARQS") != 0;
  scr::Screen& screen = scr::screen();

  // A swap that a crash interrupted is put right first; while it cannot be, nothing is packed
  // (its journal must not be replaced).
  const bool mayPack = recoverInterruptedSwap();
  if (mayPack) removeAbandonedRebuildFiles();

  // A missing table still counts as one file, so the overall bar advances past it.
  if (!tableExists(table, false, driver)) {
    countOneFile();
    return;
  }
  const std::string alias = aliasFor(table);
  // While this program has the alias open, any answer but 2 re-checks the alias and asks again; 2
  // ("Próximo Arquivo") counts the table as done and skips it.
  while (ts::store().areaOf(alias) != 0) {
    const int answer = ui::alertBox(
        rt::Value(" O arquivo ( "_cp850.str() + std::string(table) + " ) está sendo usado. Continua... "_cp850.str()),
        std::vector<std::string>{"  Mesmo Arquivo  ", "  Próximo Arquivo  "_cp850.str()});
    if (answer == 2) {
      countOneFile();
      return;
    }
  }

  // The in-use probe runs only when exclusive use was not wanted, and then exclusive is taken only
  // if no other process holds the table.
  const bool exclusive = exclusiveWanted || !tableInUse(table, false, false, driver);
  screen.write(kNameRow, kNameCol, kTwelveBlanks);
  screen.write(kNameRow, kNameCol, std::string(table) + ".dbf");
  screen.write(kStatusRow, kNameCol, kTwelveBlanks);
  // Under DBFCDX the compound file named after the first definition is deleted, so its tags are
  // built into a fresh file.
  if (rt::upper(driver) == "DBFCDX" && !definitions.empty())
    os::remove(os::findIgnoringCase(rt::alltrim(definitions.front().file) + ".CDX"));

  OpenOptions open;
  open.mode = exclusive ? kOpenExclusive : kOpenReadOnly;
  open.driver = driver;
  // The result is replaced by the area found under the alias. If no area has that alias, the call
  // returns without counting the file.
  int area = openTable(table, open);
  ts::WorkArea* w = ts::store().area(ts::store().areaOf(alias));
  if (!w) return;
  area = w->number();
  screen.write(kStatusRow, kNameCol, "Packing...  ");
  screen.write(kStatusRow, kCountCol, countText(w->recCount()));
  if (perIndexProgress) screen.write(kStatusRow, kPercentCol, percentText(numberVar("NPERCENT")));
  screen.write(kDescriptionRow, kDescriptionCol, std::string(kDescriptionWidth, ' '));

  // Packing needs both the exclusive setting and a successful swap recovery. packTableBeside
  // returns the area now holding the table, so w is looked up again.
  if (exclusiveWanted && mayPack) {
    area = packTableBeside(area);
    w = ts::store().area(area);
    if (!w) return;
  }
  // Under an SQL driver with APAGAINDICE set and more than one definition, the first definition's
  // index is dropped before building.
  if (logicalVar("APAGAINDICE", false) && definitions.size() > 1 && cfg::isSqlDriver(driver))
    rt::registry().call("SR_DROPINDEX", {rt::Value(definitions.front().file)});

  for (const IndexDefinition& def : definitions) {
    const std::string name = rt::alltrim(def.file);
    // Name, count and description are shown per index only when an overall total is set and the
    // description is not empty.
    if (withOverall && !def.description.empty()) {
      screen.write(kStatusRow, kNameCol, kTwelveBlanks);
      screen.write(kStatusRow, kNameCol, os::splitPath(def.file).fileName() + ext);
      screen.write(kStatusRow, kCountCol, countText(w->recCount()));
      screen.write(kDescriptionRow, kDescriptionCol, rt::padRight(rt::alltrim(def.description), kDescriptionWidth));
    }
    // The file keeps the store's upper-case extension on disk; an existing file keeps its
    // own name (the store looks it up ignoring case).
    const std::string file = endsWithDbf(name) ? name : name + rt::upper(ext);
    // With DBFNTX, "RIITEM" becomes file "RIITEM.NTX" and tag "RIITEM". With no known extension
    // the file is the name as given.
    std::string tag = rt::upper(file);
    if (!ext.empty() && tag.size() >= ext.size() && tag.compare(tag.size() - ext.size(), ext.size(), rt::upper(ext)) == 0)
      tag.erase(tag.size() - ext.size());
    ts::IndexRequest request;
    request.file = file;
    request.key = def.key;
    if (perIndexProgress) {
      screen.write(kStatusRow, kPercentCol, std::string(6, ' '));
      rt::variables().set("NCOMPLETE", rt::Value(0));
      rt::variables().set("NPERCENT", rt::Value::number(0, 2));
      // done is stored as done - 1 because showIndexProgress adds one back; done 40 of 40 records
      // ends with NCOMPLETE 40 and NPERCENT 100. A callback with done 0 is ignored.
      request.progress = [](std::uint64_t done, std::uint64_t) {
        if (done == 0) return;
        rt::variables().set("NCOMPLETE", rt::Value(static_cast<long long>(done) - 1));
        showIndexProgress();
      };
    } else if (developmentStation()) {
      rt::Array asList{rt::Value(def.file), rt::Value(def.key), rt::Value(def.description)};
      files::writeLog("GERAINDEX.LOG", rt::Value("cTagIndice : " + tag + "\r\naArqNTX : " +
                                          text::valueToText(rt::Value::array(std::move(asList)))));
    }
    // Its result is not checked here; the loop goes on to the next definition.
    w->createIndex(request);
    // With an overall total, each index built counts as one more file on the bar.
    if (withOverall) countOneFile();
  }

  // Locks are released before the area this call opened is closed.
  w->unlockAll();
  ts::store().close(area);
}

namespace {

// A definition list: {{file, key, description}, ...}; a single {file, key[, description]} is
// taken as a one-entry list.
std::vector<IndexDefinition> definitionsFrom(const rt::Value& v) {
  // A non-array argument gives an empty list, so generateIndexes then builds no index.
  // {"RIITEM","PRODUTO"} is one definition, and non-array entries of a nested list are skipped.
  // Missing key or description fields stay "".
  std::vector<IndexDefinition> out;
  if (!v.isArray()) return out;
  auto one = [&](const rt::Array& a) {
    IndexDefinition d;
    if (!a.empty()) d.file = a[0].textOr("");
    if (a.size() > 1) d.key = a[1].textOr("");
    if (a.size() > 2) d.description = a[2].textOr("");
    out.push_back(std::move(d));
  };
  const rt::Array& list = v.arr();
  if (!list.empty() && list[0].isText()) {
    one(list);
    return out;
  }
  for (const rt::Value& e : list)
    if (e.isArray()) one(e.arr());
  return out;
}

rt::Value geraindexRoutine(std::span<rt::Value> args) {
  // The routine returns an empty value; its work shows only on screen, on disk and in the
  // variables.
  generateIndexes(rt::arg(args, 0).textOr(""), definitionsFrom(rt::arg(args, 1)), rt::arg(args, 2).textOr(""));
  return {};
}

rt::Value extensaoIndiceRoutine(std::span<rt::Value> args) {
  RT_FRAME("GERAINDEX", "EXTENSAOINDICE");
  return rt::Value(indexExtensionOf(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr("")));
}

const rt::RoutineRegistration kRoutines{
    {"GERAINDEX", geraindexRoutine},
    {"NTXPROGRESS", [](std::span<rt::Value>) { return rt::Value(showIndexProgress()); }},
    {"EXTENSAOINDICE", extensaoIndiceRoutine},
};

}  // namespace

}  // namespace tables
