/*
 * Builds tab-separated text from the records of the current work area and places it on the
 * screen's clipboard, with the columns taken from the table's fields or from a browse object.
 * tableToClipboard saves the screen and the record number and opens a wait box. It then evaluates
 * each column's closure at every record while a cancellable progress bar runs, and afterwards
 * restores the record, then the clipboard, box and screen. Both routines are registered by name
 * through the static registration at the end.
 */
#include "lib/transfer/clipboard_table.h"

#include <functional>
#include <optional>
#include <vector>

#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace transfer {

namespace {

struct Column {
  std::string title;
  // Evaluated at the current record on each call, so it gives the values of whatever row the area
  // stands on.
  std::function<rt::Value()> value;
};

// The browse's columns: titles with ";" (a heading's line break) as blanks, values from each
// column's block.
std::vector<Column> browseColumns(const rt::Value& browse) {
  std::vector<Column> columns;
  const long long count = rt::send(browse, "COLCOUNT").intOr(0);
  for (long long n = 1; n <= count; ++n) {
    rt::Value column = rt::send(browse, "GETCOLUMN", std::vector<rt::Value>{rt::Value(n)});
    std::string title = rt::send(column, "HEADING").textOr("");
    std::replace(title.begin(), title.end(), ';', ' ');
    rt::Value block = rt::send(column, "BLOCK");
    columns.push_back({title, [block] {
                         // A column whose BLOCK is not a code block yields a nil value.
                         if (!block.isBlock()) return rt::Value();
                         return block.blockRef()->body(std::span<rt::Value>());
                       }});
  }
  return columns;
}

std::vector<Column> fieldColumns(ts::WorkArea& area) {
  std::vector<Column> columns;
  for (int pos = 1; pos <= area.fieldCount(); ++pos)
    columns.push_back({area.structure()[static_cast<std::size_t>(pos - 1)].name,
                       [&area, pos] { return area.fieldGet(pos); }});
  return columns;
}

// Records the bar counts to: the keys in scope when the active order has a scope set, else
// the record count.
long long recordsToCopy(ts::WorkArea& area) {
  if (area.order() == 0 || (area.scopeTop().isNil() && area.scopeBottom().isNil())) return area.recCount();
  long long n = 0;
  // Counting walks the scope and leaves the record pointer moved; the caller's loop starts again
  // with goTop.
  for (area.goTop(); !area.eof(); area.skip(1)) ++n;
  return n;
}

}  // namespace

std::string clipboardValue(const rt::Value& value) {
  const std::string text = text::valueToText(value);
  // The break test runs on the original text: a value loses its quotes, yet it is wrapped when it
  // had a CR, LF or 8D.
  const bool hadBreak = text.find_first_of("\r\n\x8D") != std::string::npos;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') continue;
    if (c == '\r' || c == '\x8D') {
      // CR LF and 8D LF pairs collapse to one LF, so 'soft\x8D\nbreak' becomes 'soft\nbreak'.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
      continue;
    }
    out += c;
  }
  return hadBreak ? "\"" + out + "\"" : out;
}

std::string copyToClipboard(const rt::Value& value) {
  RT_FRAME("HBWINCRV", "COPYTOCLIPBOARD");
  scr::Screen& screen = scr::screen();
  std::string before = screen.clipboard();
  if (!value.isNil()) screen.setClipboard(text::valueToText(value));
  return before;
}

void tableToClipboard(const rt::Value& browse, bool confirm, std::string_view filter) {
  RT_FRAME("HBWINCRV", "TABLETOCLIPBOARD");
  ts::WorkArea* area = ts::store().currentArea();
  // Without a current table a browse object still yields its header line, but no record lines are
  // written.
  if (area == nullptr && !browse.isObject()) return;
  scr::Screen& screen = scr::screen();
  const std::string savedScreen = screen.saveAll();
  const std::uint32_t record = area != nullptr ? area->recNo() : 0;
  const ui::BoxToken box = ui::openMessageBox(rt::Value("Processando tabela, aguarde..."_cp850.str()));

  const std::vector<Column> columns = browse.isObject() ? browseColumns(browse) : fieldColumns(*area);
  std::optional<expr::Expression> condition;
  // A blank filter compiles nothing, so every record is kept.
  if (!rt::alltrim(filter).empty()) condition = expr::compile(filter);

  std::string text;
  for (const Column& c : columns) text += c.title + "\t";
  text += "\r\n";
  if (area != nullptr) {
    // The bar's total counts records before filtering, so records the filter drops still advance
    // it.
    const long long total = recordsToCopy(*area);
    long long done = 0;
    for (area->goTop(); !area->eof(); area->skip(1)) {
      ui::ProgressRequest bar;
      bar.current = ++done;
      bar.total = total;
      bar.cancellable = true;
      // Cancelling stops the loop, but the lines written so far are still copied.
      if (!ui::progressBar(bar)) break;
      if (condition) {
        const rt::Value keep = condition->eval();
        // A filter result that is not a logical drops the record just as false does.
        if (!keep.isLogical() || !keep.logical()) continue;
      }
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += '\t';
        text += clipboardValue(columns[i].value());
      }
      text += "\r\n";
    }
    // Restoring the record here undoes the moves made by the count and by the loop.
    area->goTo(record);
  }
  copyToClipboard(rt::Value(text));
  ui::closeMessageBox(box);
  screen.restoreAll(savedScreen);
  if (confirm) ui::alertBox(rt::Value("Os dados foram copiados para a memória"_cp850.str()));
}

namespace {

rt::Value tableToClipboardRoutine(std::span<rt::Value> args) {
  const rt::Value& confirm = rt::arg(args, 1);
  // The confirmation is shown only for a logical true, and a missing filter argument becomes ''.
  tableToClipboard(rt::arg(args, 0), confirm.isLogical() && confirm.logical(), rt::arg(args, 2).textOr(""));
  return {};
}

const rt::RoutineRegistration kRegistration{
    {"TABLETOCLIPBOARD", tableToClipboardRoutine},
    {"COPYTOCLIPBOARD", [](std::span<rt::Value> a) { return rt::Value(copyToClipboard(rt::arg(a, 0))); }},
};

}  // namespace

}  // namespace transfer
