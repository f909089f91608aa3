/*
 * GETVB shows labelled variable values in a framed list and lets the user edit them one at a time.
 * It reads the field rows and computes each line's text and the window size, then draws the frame
 * once. Each pass of the loop opens a choice list. Picking a line runs a one-field form over that
 * line's value, refreshes the line's text and pushes Down, so the next list opens one line further
 * on. Esc on the list ends the loop, and the colour set for the window is then restored.
 */
#include "lib/widgets/value_list.h"

#include <algorithm>

#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/edit_buffer.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace widgets {

namespace {

struct ValueField {
  std::string label, name, mask, when = ".t.", valid = ".t.";
};

// A missing, non-text or blank element takes the default. This is why an entry condition left
// empty still becomes ".t.".
std::string element(const rt::Array& row, std::size_t i, const char* dflt) {
  if (i < row.size() && row[i].isText() && !rt::alltrim(row[i].text()).empty()) return row[i].text();
  return dflt;
}

// A line is the label followed by the value as its mask displays it, so line lengths depend on the
// current values.
std::string lineOf(const ValueField& f, scr::FormVariables& vars) {
  return f.label + scr::EditBuffer(vars.get(f.name), f.mask).shown(false);
}

}  // namespace

bool valueList(int top, int left, std::optional<int> lines, const rt::Value& fieldList) {
  RT_FRAME("HBWINCRV", "GETVB");
  scr::Screen& s = scr::screen();
  std::vector<ValueField> fields;
  if (fieldList.isArray())
    for (const rt::Value& e : fieldList.arr()) {
      if (!e.isArray()) continue;
      const auto& row = e.arr();
      fields.push_back({element(row, 0, ""), element(row, 1, ""), element(row, 2, ""), element(row, 3, ".t."),
                        element(row, 4, ".t.")});
    }
  // An empty or malformed field list draws nothing and still returns true.
  if (fields.empty()) return true;
  const std::string window = schemeColourOr("CCORJAN", "N/W,W+/N");
  const std::string get = schemeColourOr("CCORGET", "B/W,N/BG,,,B/W");
  scr::FormVariables& vars = formValues();

  std::vector<std::string> texts;
  for (const auto& f : fields) texts.push_back(lineOf(f, vars));
  // The window is at least 10 columns wide inside.
  int width = 10;
  for (const auto& t : texts) width = std::max(width, static_cast<int>(t.size()));
  int count = static_cast<int>(fields.size());
  // No line count, or one below 1 or above the field count, shows every field. For example, 3
  // fields with lines = 2 show 2.
  int visible = !lines || *lines > count || *lines < 1 ? count : *lines;
  // The bottom frame row is capped at 23. For example, top 5 with 2 visible lines gives 8.
  int bottom = std::min(top + visible + 1, 23);

  std::string colour = s.setColour(window);
  ui::drawWindow(top, left, bottom, left + width + 1);
  int current = 1, currentRow = 0;
  for (;;) {
    scr::ChoiceList list;
    list.top = top + 1;
    list.left = left + 1;
    list.bottom = bottom - 1;
    list.right = left + width;
    list.items = texts;
    list.current = current;
    list.initialRow = currentRow;
    int atRow = 0;
    // Records the highlighted row for placing the edit. Enter or a left click selects and Esc
    // aborts, while any other exception key jumps by letter.
    list.keyRoutine = [&atRow](int mode, int, int row) {
      atRow = row;
      if (mode != scr::choice::kException) return scr::choice::kGoOn;
      int k = scr::screen().lastKey();
      if (k == scr::key::kEnter || k == scr::key::kLeftDown) return scr::choice::kSelect;
      if (k == scr::key::kEsc) return scr::choice::kAbort;
      return scr::choice::kGotoLetter;
    };
    int chosen = scr::chooseFrom(list).chosen;
    // Zero means the list was aborted, which ends the loop.
    if (chosen == 0) break;
    current = chosen;
    // The row and item are kept so the next list reopens at the same place before Down moves it
    // on.
    currentRow = atRow;
    ValueField& f = fields[static_cast<std::size_t>(chosen - 1)];
    scr::Form form(vars);
    // The field sits on the chosen line's screen row, just after its label, so it edits the value
    // where it is shown.
    scr::Field& field = form.add(top + 1 + atRow, left + 1 + static_cast<int>(f.label.size()), f.name, f.mask);
    field.when = scr::FieldCheck::expression(f.when);
    field.valid = scr::FieldCheck::expression(f.valid);
    field.colour = get;
    form.read();
    // The line is refreshed from the variable so the next list shows the edited value.
    texts[static_cast<std::size_t>(chosen - 1)] = lineOf(f, vars);
    // The queued Down is read by the next list, which therefore starts on the following line.
    s.pushKey(scr::key::kDown);
  }
  // Restores the colour that setColour returned before the window was drawn.
  s.setColour(colour);
  return true;
}

namespace {

using rt::arg;

const rt::RoutineRegistration kRegistration{
    {"GETVB",
     [](std::span<rt::Value> a) {
       // The line count is used only when given as a number, and the window's corner defaults to
       // row 2, column 2.
       std::optional<int> lines;
       if (arg(a, 2).isNumber()) lines = static_cast<int>(arg(a, 2).asInt());
       return rt::Value(valueList(static_cast<int>(arg(a, 0).intOr(2)), static_cast<int>(arg(a, 1).intOr(2)), lines,
                                  arg(a, 3)));
     }},
};

}  // namespace

}  // namespace widgets
