// RELGERAL: the listing, page by page, on the print channel.
#include "lib/print/table_report.h"

#include <cstdio>
#include <span>

#include "lib/config/settings_file.h"
#include "lib/print/print_target.h"
#include "lib/tables/table_open.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/transform.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace lprint {

namespace {

constexpr const char* kDefaultTitle = "R E L A T O R I O";
constexpr int kDefaultLines = 60;
constexpr int kDefaultWidest = 80;
constexpr int kNarrowRule = 136;
constexpr int kWideRule = 230;
// For widest 80, "PAG..:" and "DATA.:" start at column 65.
constexpr int kRightBlock = 15;  // "PAG..:" and "DATA.:" start this far left of the widest column

// Returns a static nil for anything that is not an array or an index past its end. Because of this
// the returned reference stays valid, and every list argument may be short or absent.
const rt::Value& element(const rt::Value& list, std::size_t n) {
  static const rt::Value kNil;
  return list.isArray() && n < list.arr().size() ? list.arr()[n] : kNil;
}

std::string textOf(const rt::Value& v) { return v.isText() ? v.text() : std::string(); }
// A value that is not a number, such as nil or a text, gives the default.
int intOf(const rt::Value& v, int dflt) { return v.isNumber() ? static_cast<int>(v.asInt()) : dflt; }

// Only a character variable counts. An undefined variable or one of another type gives "", which
// prints nothing.
std::string hostText(const char* name) {
  auto v = rt::variables().getIf(name, 'C');
  return v ? v->text() : std::string();
}

// What "@ row, col SAY value" prints of a value.
std::string sayText(const rt::Value& v) {
  if (v.isText()) return v.text();
  if (v.isNil()) return "NIL";
  return rt::transform(v, "");
}

// An expression text compiled once; the empty text holds nothing.
class Condition {
 public:
  // A blank text compiles nothing, so given() is false.
  explicit Condition(const std::string& text) {
    if (!rt::alltrim(text).empty()) expression_ = expr::compile(text);
  }
  bool given() const { return expression_.valid(); }
  rt::Value value() const { return expression_.eval(); }
  // A condition that was never given never holds. A skip condition left blank therefore skips no
  // record.
  bool holds() const { return given() && value().logicalOr(false); }

 private:
  expr::Expression expression_;
};

struct Heading {
  std::string text;
  int column;
  int advance;
  int times;
};

struct Detail {
  // Literal items print their text with the leading "#" removed and compile no expression.
  bool literal;
  std::string text;
  Condition value;
  int column;
  int advance;
  int times;
  // 1-based position in the tables list. 0, or any number past the list, means the value is
  // evaluated in the main area.
  int table;
  Condition key;
};

class Printer {
 public:
  // Positions first and then writes. here() continues from wherever the last output left the
  // device.
  void at(int row, int col, std::string_view text) {
    scr::screen().devPos(row, col);
    scr::screen().devOut(text);
  }
  void here(std::string_view text) { scr::screen().devOut(text); }
};

}  // namespace

// The fixed trailer text is 22 characters, so it is padded on the left with dashes to the rule
// width: 114 dashes for 136 and 208 for 230.
std::string pageEndRule(int ruleWidth) {
  return rt::padLeft(" Corvan Informatica --", static_cast<std::size_t>(ruleWidth), '-');
}

void tableReport(const rt::Value& tableList, const rt::Value& conditions, const rt::Value& page,
                 const rt::Value& headingList, const rt::Value& detailList) {
  RT_FRAME("DUZAZERO", "RELGERAL");
  ts::TableStore& store = ts::store();
  scr::Screen& s = scr::screen();
  // The caller's area and record are noted so that step 7 can return to them.
  const int mainArea = store.current();
  ts::WorkArea* main = store.currentArea();
  const std::uint32_t record = main ? main->recNo() : 0;

  // 1. The listed tables, each in an area of its own.
  std::vector<int> areas;
  if (tableList.isArray()) {
    for (std::size_t i = 0; i < tableList.arr().size(); ++i) {
      const std::string entry = textOf(tableList.arr()[i]);
      const std::size_t bar = entry.find('|');
      tables::OpenOptions open;
      if (bar != std::string::npos) open.indexes.push_back(rt::alltrim(entry.substr(bar + 1)));
      // An entry without "|" gives npos, so the whole entry, trimmed, is the table name and no
      // index is opened.
      int area = tables::openTable(rt::alltrim(entry.substr(0, bar)), open);
      // A failed open stores whichever area is current at that moment, so the table numbers of the
      // later entries keep their positions.
      if (area == 0) area = store.current();
      areas.push_back(area);
      char name[16];
      // The number is i + 1 modulo 100: the third table is kept in NAREATMP03, and a hundredth
      // would be kept in NAREATMP00.
      std::snprintf(name, sizeof name, "NAREATMP%02d", static_cast<int>(i + 1) % 100);
      rt::variables().set(name, rt::Value(area));
    }
  }
  // Opening moves the current area, so the main table is selected again before anything is
  // evaluated.
  store.select(mainArea);
  auto closeTables = [&] {
    for (int area : areas)
      if (area != mainArea) store.close(area);
    store.select(mainArea);
  };

  // 2. The go-ahead.
  if (ui::promptKey(" Prepare a Impressora... [ENTER]=Continua  [Esc]=Cancela ") == scr::key::kEsc) {
    closeTables();
    return;
  }

  // 3. The page.
  const std::string title = element(page, 0).isText() ? element(page, 0).text() : kDefaultTitle;
  const int lines = intOf(element(page, 1), kDefaultLines);
  const int widest = intOf(element(page, 2), kDefaultWidest);
  const std::string pageStart = textOf(element(page, 3));
  const std::string underFirstRule = textOf(element(page, 4));
  const std::string underHeadingRule = textOf(element(page, 5));
  // Worked values: a widest column of 132 gives rules of 230, and 80 or less gives rules of 136.
  const int ruleWidth = widest > kDefaultWidest ? kWideRule : kNarrowRule;
  const std::string rule(static_cast<std::size_t>(ruleWidth), '-');
  const std::string endRule = pageEndRule(ruleWidth);
  const std::string condensed = hostText("CCOMP");
  const std::string condensedOff = hostText("CDESCOMP");
  // With no customer setting the customer line is empty.
  const std::string customer = cfg::readSetting(kCustomerSetting).value_or("");

  std::vector<Heading> headings;
  if (headingList.isArray()) {
    for (const rt::Value& h : headingList.arr())
      headings.push_back({textOf(element(h, 0)), intOf(element(h, 1), 0), intOf(element(h, 2), 0), intOf(element(h, 3), 1)});
  }
  std::vector<Detail> details;
  if (detailList.isArray()) {
    for (const rt::Value& d : detailList.arr()) {
      const std::string text = textOf(element(d, 0));
      const bool literal = text.starts_with("#");
      // The text that is not a literal is compiled once here, as the value expression.
      details.push_back({literal, literal ? text.substr(1) : text, Condition(literal ? "" : text), intOf(element(d, 1), 0),
                         intOf(element(d, 2), 0), intOf(element(d, 3), 1), intOf(element(d, 4), 0),
                         Condition(textOf(element(d, 5)))});
    }
  }

  ui::messageLine(" Imprimindo...");
  // If the print device cannot be opened, the listed tables are still closed and nothing reaches
  // the printer.
  if (!openPrintDevice()) {
    closeTables();
    return;
  }
  // From here every at() and here() goes to the print device, not to the screen.
  s.setDevice("PRINTER");
  Printer out;

  // 4. Start and filter.
  Condition start(textOf(element(conditions, 2)));
  // The start expression is evaluated once, only for its effect, and its result is dropped.
  if (start.given()) start.value();
  main = store.area(mainArea);
  if (main && element(conditions, 3).isText()) {
    main->setFilter(rt::alltrim(element(conditions, 3).text()));
    // The main table returns to its top only for a non-blank filter. Otherwise printing starts at
    // the record the caller left it on.
    if (!rt::alltrim(element(conditions, 3).text()).empty()) main->goTop();
  }

  // 5. The records.
  Condition whileHolds(textOf(element(conditions, 0)));
  Condition skipWhen(textOf(element(conditions, 1)));
  int row = 0;
  int pageNumber = 0;
  // Without a while condition the loop runs to the end of the table.
  while (main && !main->eof() && (!whileHolds.given() || whileHolds.holds())) {
    // A skipped record uses no row.
    if (skipWhen.holds()) {
      main->skip();
      continue;
    }
    // Worked example with 10 lines per page: details fill rows 8, 9 and 10, and the next record
    // finds row 11 > 10. It closes the page with the end rule at row 11 and starts a new page.
    if (pageNumber == 0 || row > lines) {
      if (pageNumber > 0) out.at(row, 0, condensed + endRule + condensedOff);
      out.here(pageStart);
      ++pageNumber;
      char pageText[8];
      // The page number is three digits modulo 1000, so page 7 prints as 007.
      std::snprintf(pageText, sizeof pageText, "%03d", pageNumber % 1000);
      // The same text is printed twice at the same spot. On paper the second pass strikes over the
      // first, which the expected bytes show as a CR with no line feed between them.
      out.at(1, 0, customer);
      out.at(1, 0, customer);
      out.at(1, widest - kRightBlock, std::string("PAG..: ") + pageText);
      const std::string centred = rt::padCentre(title, static_cast<std::size_t>(widest));
      out.at(2, 0, centred);
      out.at(2, 0, centred);
      out.at(2, widest - kRightBlock, "DATA.: " + rt::dateToText(rt::Date::today()));
      // CCOMP is sent before the row-3 rule, and CDESCOMP only after the row-5 rule, so both rules
      // print with it.
      out.here(condensed);
      out.at(3, 0, rule);
      out.at(5, 0, rule + condensedOff);
      out.here(underFirstRule);
      row = 6;
      for (const Heading& h : headings) {
        // Each repeat goes to the same row and column. The advance is applied once per heading,
        // not once per repeat.
        for (int i = 0; i < h.times; ++i) out.at(row, h.column, h.text);
        row += h.advance;
      }
      // With headings that do not advance, they stay on row 6, the heading rule falls on row 7 and
      // details start on row 8.
      ++row;
      out.at(row, 0, condensed + rule + condensedOff);
      out.here(underHeadingRule);
      ++row;
    }
    for (const Detail& d : details) {
      for (int i = 0; i < d.times; ++i) {
        std::string text;
        if (d.literal) {
          text = d.text;
        } else if (d.key.given() && d.table >= 1 && static_cast<std::size_t>(d.table) <= areas.size()) {
          // The key is evaluated while the main area is still selected, so it can use the main
          // record's fields. The seek and the value then run in the listed table's area, and the
          // main area is selected again before the next item.
          const rt::Value key = d.key.value();
          store.select(areas[static_cast<std::size_t>(d.table - 1)]);
          if (ts::WorkArea* other = store.currentArea()) other->seek(key);
          text = sayText(d.value.value());
          store.select(mainArea);
        } else {
          text = sayText(d.value.value());
        }
        out.at(row, d.column, text);
      }
      // The advance applies once per detail item, whatever its number of repeats. An item that
      // advances by 1 gives each record one line.
      row += d.advance;
    }
    main->skip();
  }

  // 6. The last page's end, on the row after the last detail. A row far past the page is
  // brought back to the line after its last one: never onto a detail line (the last detail
  // line of a full page is the page's last line).
  if (pageNumber > 0) {
    out.at(std::min(row, lines + 1), 0, condensed + endRule + condensedOff);
    // The final rule and the eject happen only when some record printed. An empty listing sends
    // only what opening the device wrote.
    s.eject();
  }

  // 7. Back as the caller had it.
  closeTables();
  s.setDevice("SCREEN");
  if (main) {
    // The filter goes back to the host's FiltroAnt, or "" when that variable is not a character
    // variable, and the caller's noted record is made current again.
    main->setFilter(hostText("FiltroAnt"));
    main->goTo(record);
  }
}

namespace {

const rt::RoutineRegistration kRoutines{{"RELGERAL", [](std::span<rt::Value> args) {
  // The five lists are taken by position and the routine returns nil.
  tableReport(rt::arg(args, 0), rt::arg(args, 1), rt::arg(args, 2), rt::arg(args, 3), rt::arg(args, 4));
  return rt::Value();
}}};

}  // namespace

}  // namespace lprint
