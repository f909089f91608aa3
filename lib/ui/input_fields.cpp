/*
 * Implements GET_WINDOW and the small input-field helpers, each registered under its routine name
 * so expressions can call it. inputWindow saves the screen, cursor and device, sizes a framed
 * window from the title and the value's width, and edits the value through the run-time variable
 * XVARIAVEL in a one-field form before putting everything back. The other helpers work on the
 * active field of the innermost read (scr::activeForm) or on a list of GET objects. The argument
 * adapters at the end map positional routine arguments onto these functions and supply their
 * defaults.
 */
#include "lib/ui/input_fields.h"

#include <algorithm>

#include "lib/ui/colour_scheme.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/number.h"
#include "platform/runtime/reference_marks.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/field_objects.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace ui {

namespace {

constexpr const char* kWindowVariable = "XVARIAVEL";

// The columns the edited value takes: the text's length, the default number text's length, or the
// date text's length; any other kind counts as 10.
int valueWidth(const rt::Value& v) {
  if (v.isText()) return static_cast<int>(v.text().size());
  if (v.isNumber()) return static_cast<int>(rt::defaultNumberText(v.num()).size());
  if (v.isDate()) return static_cast<int>(rt::dateToText(v.date()).size());
  return 10;
}

// Puts a run-time variable back as it was (or away) at the end of a scope.
class VariableKeeper {
 public:
  // A copy is kept only when the variable exists, so the destructor can choose between putting it
  // back and erasing it; a variable made just for the window leaves no trace.
  explicit VariableKeeper(std::string name) : name_(std::move(name)) {
    if (rt::variables().exists(name_)) previous_ = rt::variables().get(name_);
  }
  ~VariableKeeper() {
    if (previous_) rt::variables().set(name_, *previous_);
    else rt::variables().erase(name_);
  }
  VariableKeeper(const VariableKeeper&) = delete;
  VariableKeeper& operator=(const VariableKeeper&) = delete;

 private:
  std::string name_;
  std::optional<rt::Value> previous_;
};

}  // namespace

// Screen, cursor and device are put back by explicit calls after the read, while XVARIAVEL is
// restored by VariableKeeper only on return, after the result has been copied out of it.
rt::Value inputWindow(const InputWindowRequest& request) {
  RT_FRAME("DUZAZERO", "GET_WINDOW");
  scr::Screen& s = scr::screen();
  rt::Value screenImage = saveWholeScreen();
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::Normal);
  std::string device = s.setDevice("SCREEN");
  // Up and Down leave the field when the request asks for it or when SET EXIT is already on; the
  // request never turns it off.
  rt::ScopedSetting exit(rt::SetId::Exit, rt::Value(request.arrowsLeave || rt::settings().get(rt::SetId::Exit).logicalOr(false)));

  // A nil initial value is edited as ten blanks, so the field is a text field ten columns wide.
  rt::Value initial = request.initial.isNil() ? rt::Value(std::string(10, ' ')) : request.initial;
  int width = valueWidth(initial);
  int titleLen = static_cast<int>(request.title.size());
  // Traced with title "Procura" (7) and ten blanks on an 80x25 screen: inner = 10, row = 24/2 = 12
  // (frame on rows 11 to 13), left = (79-10)/2 = 34, right = min(34+12, 77) = 46, and the field
  // starts at 35.
  int inner = std::max(titleLen, width);
  int row = request.row.value_or(s.maxRow() / 2);
  int left = request.left.value_or((s.maxCol() - std::min(s.maxCol(), width)) / 2);
  int right = std::min(left + inner + 2, s.maxCol() - 2);
  WindowRequest window;
  if (!request.title.empty()) window.title = request.title;
  window.titleStyle = kTitleTopCentre;
  drawWindow(row - 1, left, row + 1, right, window);
  // When the title is wider than the value, the field moves in from the frame by a quarter of the
  // title's length.
  int col = width >= titleLen ? left + 1 : left + titleLen / 4;

  s.clearKeys();
  std::string picture = request.picture;
  // The default picture is upper case and scrolling, in the value's width clamped to the frame's
  // inside and to at least 1; ten blanks in the frame above give "@!S10".
  if (picture.empty()) picture = "@!S" + std::to_string(std::max(1, std::min(width, right - left - 1)));

  VariableKeeper keep(kWindowVariable);
  rt::variables().set(kWindowVariable, initial);
  scr::Form form;
  scr::Field& field = form.add(row, col, kWindowVariable, picture);
  // The field cannot be left while the variable is empty as Value::empty() judges it; the tests
  // show five blanks refused.
  if (!request.allowEmpty)
    field.valid = scr::FieldCheck([](scr::Form& f, scr::Field& fl) { return !f.variables().get(fl.name).empty(); });
  // Before the field is entered, LOCKUPMEMO runs if it is registered; only a logical false result
  // keeps the field from being entered, and with no routine registered it is always entered.
  if (request.lookup)
    field.when = scr::FieldCheck([](scr::Form&, scr::Field&) {
      auto r = rt::registry().callIfRegistered("LOCKUPMEMO");
      return !r || r->logicalOr(true);
    });
  form.read();
  rt::Value result = rt::variables().get(kWindowVariable);
  // Only text results are trimmed: keepTrailingBlanks drops just the leading blanks, so "  ab  "
  // becomes "ab  ", and otherwise both ends are trimmed.
  if (result.isText()) result = rt::Value(request.keepTrailingBlanks ? rt::ltrim(result.text()) : rt::alltrim(result.text()));

  s.setCursor(cursor);
  s.setDevice(device);
  restoreWholeScreen(screenImage);
  return result;
}

// Returns false with no active form or field, and for any value that is not "S" or "N" after
// trimming and upper-casing.
bool yesNoField(const std::string& colour) {
  RT_FRAME("DUZAZERO", "SN");
  scr::Form* form = scr::activeForm();
  scr::Field* field = form ? form->active() : nullptr;
  if (!field) return false;
  rt::Value v = form->variables().get(field->name);
  std::string text = v.isText() ? rt::upper(rt::alltrim(v.text())) : std::string();
  if (text != "S" && text != "N") return false;
  std::string shown = detail::colourSchemeOn() ? detail::schemeColour("CCORSAY").value_or(colour) : colour;
  scr::Screen& s = scr::screen();
  // The word is written one column left of the cursor, clamped at column 0; "Nâo" is a CP850
  // literal, matching the screen's encoding.
  s.write(s.row(), std::max(0, s.col() - 1), text == "S" ? std::string("Sim") : "Nâo"_cp850.str(), shown);
  return true;
}

// Numbers are measured by their default text; "D" mode counts the digits after the point, and it
// gives 0 for a number without a point and for every non-number.
int displayWidth(const std::string& expression, const std::string& mode) {
  RT_FRAME("DUZAZERO", "LARGURA");
  rt::Value v = expr::evaluate(expression);
  bool decimals = rt::upper(rt::alltrim(mode)) == "D";
  if (v.isNumber()) {
    std::string text = rt::defaultNumberText(v.num());
    if (!decimals) return static_cast<int>(text.size());
    std::size_t point = text.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  }
  if (decimals) return 0;
  if (v.isDate()) return static_cast<int>(rt::dateToText(v.date()).size());
  if (v.isText()) return static_cast<int>(v.text().size());
  return 0;
}

std::string activeCodeVariable() {
  std::string name = rt::upper(scr::activeVariableName());
  // Only a leading G is changed, after upper-casing: "gUsarProxy" becomes "CUSARPROXY".
  if (!name.empty() && name[0] == 'G') name[0] = 'C';
  return name;
}

// Field names are compared upper-cased to the trimmed, upper-cased name; the first match wins and
// positions count from 1.
int fieldPosition(const std::string& name) {
  scr::Form* form = scr::activeForm();
  if (!form) return 0;
  std::string wanted = rt::upper(rt::alltrim(name));
  const auto& fields = form->fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (rt::upper(fields[i].name) == wanted) return static_cast<int>(i) + 1;
  return 0;
}

bool validateField(bool condition, const std::string& message) {
  if (!condition) scr::screen().alert(message);
  return condition;
}

bool readUpdated(rt::Value& list, bool byReference) {
  RT_FRAME("DUZAZERO", "READUPDATED");
  // The alert does not stop the call; the fields are still read and only the emptying of the list
  // is skipped.
  if (!byReference) scr::screen().alert("Erro de Sintax;A variavel deve ser passada por referencia");
  rt::Array fields = list.isArray() ? list.arr() : rt::Array{};
  scr::FormVariables& vars = scr::runtimeVariables();
  // Only entries that scr::fieldOf recognises are recorded and compared, but the whole list goes
  // to readFieldList.
  std::vector<std::pair<std::string, rt::Value>> before;
  for (const rt::Value& f : fields)
    if (std::optional<scr::Field> field = scr::fieldOf(f)) before.emplace_back(field->name, vars.get(field->name));
  scr::readFieldList(fields);
  bool updated = false;
  for (const auto& [name, value] : before) {
    rt::Value now = vars.get(name);
    if (!now.sameAs(value)) {  // as "==": texts in full, lists and objects by identity
      updated = true;
      break;
    }
  }
  // Emptying replaces the caller's value with a new empty list; a list passed by value keeps its
  // elements.
  if (byReference) list = rt::Value::array();
  return updated;
}

namespace {

using rt::arg;

rt::Value getWindowRoutine(std::span<rt::Value> args) {
  InputWindowRequest r;
  r.title = arg(args, 0).textOr("");
  r.initial = arg(args, 1);
  r.picture = arg(args, 2).textOr("");
  // Row and left are taken only when they are numbers; otherwise the window is placed at half
  // height and centred on the value's width.
  if (arg(args, 5).isNumber()) r.row = static_cast<int>(arg(args, 5).asInt());
  if (arg(args, 6).isNumber()) r.left = static_cast<int>(arg(args, 6).asInt());
  r.keepTrailingBlanks = arg(args, 7).logicalOr(false);
  // An empty field is allowed unless the ninth argument is a logical false.
  r.allowEmpty = arg(args, 8).logicalOr(true);
  r.lookup = arg(args, 9).logicalOr(false);
  r.arrowsLeave = arg(args, 10).logicalOr(false);
  return inputWindow(r);
}

rt::Value getPosRoutine(std::span<rt::Value> args) {
  const rt::Value& list = arg(args, 1);
  std::string wanted = rt::upper(rt::alltrim(arg(args, 0).textOr("")));
  // With a list as second argument, only its text items are searched, trimmed and upper-cased, and
  // the active form is not consulted.
  if (list.isArray()) {  // a list of variable names
    const auto& items = list.arr();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].isText() && rt::upper(rt::alltrim(items[i].text())) == wanted) return rt::Value(static_cast<int>(i) + 1);
    return rt::Value(0);
  }
  return rt::Value(fieldPosition(wanted));
}

const rt::RoutineRegistration kRegistration{
    {"GET_WINDOW", getWindowRoutine},
    {"SN", [](std::span<rt::Value> a) { return rt::Value(yesNoField(arg(a, 0).textOr("B/W"))); }},
    {"LARGURA", [](std::span<rt::Value> a) { return rt::Value(displayWidth(arg(a, 0).textOr(""), arg(a, 1).textOr(""))); }},
    {"GETVAR", [](std::span<rt::Value>) { return rt::Value(activeCodeVariable()); }},
    {"GETPOS", getPosRoutine},
    {"READUPDATED",
     [](std::span<rt::Value> a) {
       // With no argument, a nil placeholder stands for the list; it is not passed by reference,
       // so the alert shows, nothing is read, and the result is false.
       rt::Value none;
       rt::Value& list = a.empty() ? none : a[0];
       return rt::Value(readUpdated(list, !a.empty() && rt::argumentByReference(0)));
     }},
    {"VALIDAGET",
     [](std::span<rt::Value> a) { return rt::Value(validateField(arg(a, 0).logicalOr(false), arg(a, 1).textOr(""))); }},
};

}  // namespace

}  // namespace ui
