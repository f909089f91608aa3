// The options are laid in a work table (DBCREATETEMP: in memory when it can be) and browsed with
// the table editor's key routine, whose caller actions mark and unmark them; the marks are
// copied back into the caller's list at the end and the work table is deleted.
#include "lib/table_editor/check_list.h"

#include <algorithm>
#include <cmath>

#include "lib/table_editor/table_editor.h"
#include "lib/tables/area_browse.h"
#include "lib/tables/table_files.h"
#include "lib/tables/temp_tables.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tabedit {

namespace {

// Text of option element i: index 0 is the label, 2 the info. Empty when the option is no array,
// too short, or the element has no text.
std::string element(const rt::Value& option, std::size_t i) {
  if (!option.isArray() || option.arr().size() <= i) return "";
  return option.arr()[i].textOr("");
}
// An option starts marked only when its second element is logical true.
bool markedOption(const rt::Value& option) {
  return option.isArray() && option.arr().size() > 1 && option.arr()[1].logicalOr(false);
}

}  // namespace

void checkList(const CheckListRequest& r) {
  RT_FRAME("HBWINCRV", "CHECK_BOX2");
  scr::Screen& s = scr::screen();
  // Returns before any screen state is changed, so nothing needs restoring.
  if (!r.options.isArray() || r.options.arr().empty()) return;
  rt::Value options = r.options;  // shares the caller's list
  auto& list = options.arr();
  const long long count = static_cast<long long>(list.size());

  const std::string window = widgets::schemeColourOr("CCORJAN", "N/W,W+/N");
  std::string colour = s.setColour(window + "," + window + "," + window);
  rt::Value image = ui::saveWholeScreen();
  widgets::EventMaskScope events(scr::mask::kKeyboard | scr::mask::kLeftDown | scr::mask::kWheel);
  widgets::KeyUnbound tabFree(scr::key::kTab);
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::None);
  const int areaBefore = ts::store().current();
  ui::messageLine("[ESPAÇO]=Marca/Desmarca, [ESC/TAB]=Sai"_cp850.str());

  int w = 1;
  for (const auto& o : list) w = std::max(w, static_cast<int>(element(o, 0).size()));
  // Centred by default and never above row 2: with maxRow 24 and 5 options, floor(12 - 2.5) gives
  // 9.
  const int top = r.top.value_or(std::max(2, static_cast<int>(std::floor(s.maxRow() / 2.0 - count / 2.0))));
  // With maxCol 79 and w 10, floor(39.5 - 5) gives 34.
  const int left = r.left.value_or(static_cast<int>(std::floor(s.maxCol() / 2.0 - w / 2.0)));
  // Capped two rows above maxRow: with 30 options top is 2 and bottom min(32, 22) gives 22, and
  // the browse scrolls.
  const int bottom = std::min(top + static_cast<int>(count), s.maxRow() - 2);

  tables::TempTableRequest request;
  request.fields = rt::Value::array({rt::Value::array({rt::Value("SELECAO"), rt::Value("L"), rt::Value(1), rt::Value(0)}),
                                     rt::Value::array({rt::Value("ROTULO"), rt::Value("C"), rt::Value(w), rt::Value(0)}),
                                     rt::Value::array({rt::Value("INFO"), rt::Value("C"), rt::Value(w), rt::Value(0)})});
  // An empty alias means the work table was not made; the browse is skipped and only the restoring
  // below runs.
  const std::string alias = tables::createTempTable(request);
  ts::WorkArea* table = alias.empty() ? nullptr : ts::store().area(ts::store().areaOf(alias));
  if (table) {
    ts::store().select(table->number());
    for (const auto& o : list) {
      table->appendBlank();
      table->fieldPut(1, rt::Value(markedOption(o)));
      table->fieldPut(2, rt::Value(element(o, 0)));
      table->fieldPut(3, rt::Value(element(o, 2)));
    }
    table->goTop();

    ui::WindowRequest wr;
    if (!r.title.empty()) wr.title = r.title;
    ui::drawWindow(top, left, bottom, left + w + 8, wr);
    const int area = table->number();
    // Inside the window border; the max keeps at least one row when bottom is close to top.
    scr::Browse browse(top + 1, left + 1, std::max(top + 1, bottom - 1), left + w + 6, tables::areaBrowseSource(area));
    scr::BrowseColumn mark;
    mark.width = 3;
    // Read from the current record at each draw, so a toggle shows after refreshCurrent.
    mark.value = [area] {
      ts::WorkArea* t = ts::store().area(area);
      return rt::Value(t && t->fieldGet(1).logicalOr(false) ? "[X]" : "[ ]");
    };
    browse.addColumn(std::move(mark));
    scr::BrowseColumn label = fieldColumn(area, 2, "");
    label.width = w;
    browse.addColumn(std::move(label));
    scr::BrowseColumn info = fieldColumn(area, 3, "");
    info.width = 1;  // what is left of the window's width after the mark and the label
    browse.addColumn(std::move(info));

    EditorOptions editor;
    editor.columnFile = "";
    // Flips SELECAO of the current record and redraws its row; 1 means go on browsing.
    auto toggle = [area](scr::Browse& b, int, scr::BrowseColumn&) {
      if (ts::WorkArea* t = ts::store().area(area)) t->fieldPut(1, rt::Value(!t->fieldGet(1).logicalOr(false)));
      b.refreshCurrent();
      return rt::Value(1);
    };
    editor.actions[scr::key::kSpace] = toggle;
    editor.actions[scr::key::kLeftDoubleClick] = toggle;
    // Pushing Esc makes the next key read end the browse as Esc does.
    editor.actions[scr::key::kTab] = [](scr::Browse&, int, scr::BrowseColumn&) {
      scr::screen().pushKey(scr::key::kEsc);
      return rt::Value(1);
    };
    browseTable(browse, std::move(editor));

    if (ts::WorkArea* t = ts::store().area(area)) {
      // Records were appended in list order, so record n matches list[n-1]; the loop stops at the
      // shorter of the two.
      for (std::uint32_t rec = 1; rec <= t->recCount() && rec <= list.size(); ++rec) {
        t->goTo(rec);
        rt::Value& o = list[rec - 1];
        if (!o.isArray()) continue;
        // Grows a one-element option so that the mark has a slot.
        if (o.arr().size() < 2) o.arr().resize(2);
        o.arr()[1] = rt::Value(t->fieldGet(1).logicalOr(false));
      }
      std::string file = t->fullPath();
      // Must come after the marks are copied, because the copy reads this table.
      tables::deleteTableFiles(file, alias);
    }
  }
  // Runs whether or not the table was made, putting back the area, cursor, colour and screen.
  ts::store().select(areaBefore);
  s.setCursor(cursor);
  s.setColour(colour);
  ui::restoreWholeScreen(image);
}

namespace {

using rt::arg;

rt::Value checkBox2Routine(std::span<rt::Value> a) {
  CheckListRequest r;
  r.options = arg(a, 0);
  r.title = arg(a, 1).textOr("");
  // Top and left are taken only when they are numbers; otherwise checkList centres the list.
  if (arg(a, 2).isNumber()) r.top = static_cast<int>(arg(a, 2).asInt());
  if (arg(a, 3).isNumber()) r.left = static_cast<int>(arg(a, 3).asInt());
  checkList(r);
  // Returns nil; the caller sees the marks in the array it passed.
  return rt::Value();
}

const rt::RoutineRegistration kRegistration{{"CHECK_BOX2", checkBox2Routine}};

}  // namespace

}  // namespace tabedit
