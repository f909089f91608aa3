// The console's routines by name, for expressions, blocks and settings files: SETCOLOR,
// INKEY, SETKEY, ALERT, SAVESCREEN... Each takes positional, optional arguments as the
// original does and works on the process's screen.
#include <algorithm>

#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"

namespace scr {

namespace {

using rt::arg;
using rt::Value;

// How ? and ?? show a value: texts as they are, numbers and dates in their default text,
// logicals as .T./.F., nil as NIL.
std::string consoleText(const Value& v) {
  if (v.isText()) return v.text();
  if (v.isNumber()) return rt::defaultNumberText(v.num());
  if (v.isDate()) return rt::dateToText(v.date());
  if (v.isLogical()) return v.logical() ? ".T." : ".F.";
  if (v.isNil()) return "NIL";
  // Any other type of value, such as an array or a block, is shown as its one type letter.
  return std::string(1, v.typeLetter());
}

// Joins the console text of every argument with one space between them. For "a", .T. and NIL the
// result is "a .T. NIL". No arguments give an empty text.
std::string consoleLine(std::span<Value> args) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) text += ' ';
    text += consoleText(args[i]);
  }
  return text;
}

// Reads the n-th argument as an int through intOr, so a missing argument gives dflt.
int intArg(std::span<Value> args, std::size_t n, int dflt) {
  return static_cast<int>(arg(args, n).intOr(dflt));
}

// SETCOLOR: with a text argument it sets the colours and returns the previous string. With none,
// or a non-text argument, it only returns the current string.
Value setColourRoutine(std::span<Value> args) {
  if (arg(args, 0).isText()) return Value(screen().setColour(arg(args, 0).text()));
  return Value(screen().colour());
}

// INKEY([seconds], [mask]): no argument takes a key without waiting; 0 waits without limit.
Value inkeyRoutine(std::span<Value> args) {
  std::optional<double> wait;
  // A negative wait becomes 0, which inkey() takes as waiting without limit, so INKEY(-1) waits
  // like INKEY(0). A non-number leaves wait empty, so nothing waits.
  if (arg(args, 0).isNumber()) wait = std::max(0.0, arg(args, 0).asDouble());
  std::optional<int> mask;
  // Without a numeric mask, inkey() uses the current event mask.
  if (arg(args, 1).isNumber()) mask = static_cast<int>(arg(args, 1).asInt());
  return Value(screen().inkey(wait, mask));
}

// HB_KEYPUT: a number queues one key. An array queues its numeric elements in order and skips the
// rest. Any other value queues nothing.
Value keyPutRoutine(std::span<Value> args) {
  const Value& k = arg(args, 0);
  if (k.isNumber()) screen().pushKey(static_cast<int>(k.asInt()));
  else if (k.isArray())
    for (const auto& e : k.arr())
      if (e.isNumber()) screen().pushKey(static_cast<int>(e.asInt()));
  return Value();
}

// __KEYBOARD([text]): replaces the pushed keys; without text it clears the type-ahead.
Value keyboardRoutine(std::span<Value> args) {
  if (arg(args, 0).isText()) screen().keyboard(arg(args, 0).text());
  else screen().clearKeys();
  return Value();
}

// SETKEY(key, [action]): returns the binding; with a second argument (nil unbinds) sets it.
Value setKeyRoutine(std::span<Value> args) {
  int k = intArg(args, 0, 0);
  // Whether the binding is set depends on the argument count, not on the value. SETKEY(k, NIL)
  // unbinds, while SETKEY(k) only reads. Both return the binding that was in place before.
  if (args.size() >= 2) return screen().setKey(k, args[1]);
  return screen().getKey(k);
}

// ALERT: only the text elements of the button array are kept. An empty list lets alert() show its
// single "Ok". The colour defaults to "" (the alert's own colours) and the timeout to 0 (no
// limit).
Value alertRoutine(std::span<Value> args) {
  std::vector<std::string> buttons;
  if (arg(args, 1).isArray())
    for (const auto& e : arg(args, 1).arr())
      if (e.isText()) buttons.push_back(e.text());
  // Converting through consoleText lets a number, date or logical message be shown as well as a
  // text.
  std::string message = consoleText(arg(args, 0));
  return Value(screen().alert(message, buttons, arg(args, 2).textOr(""), arg(args, 3).numberOr(0)));
}

// SAVESCREEN defaults to the whole screen, 0,0 to 24,79. saveRegion() clips any corner outside the
// grid.
Value saveScreenRoutine(std::span<Value> args) {
  Screen& s = screen();
  return Value(s.saveRegion(intArg(args, 0, 0), intArg(args, 1, 0), intArg(args, 2, s.maxRow()),
                            intArg(args, 3, s.maxCol())));
}

Value restScreenRoutine(std::span<Value> args) {
  Screen& s = screen();
  // Without a text fifth argument nothing is restored. A shorter text restores only the cells it
  // holds.
  if (arg(args, 4).isText())
    s.restoreRegion(intArg(args, 0, 0), intArg(args, 1, 0), intArg(args, 2, s.maxRow()), intArg(args, 3, s.maxCol()),
                    arg(args, 4).text());
  return Value();
}

// DISPBOX(top, left, bottom, right, [1 | 2 | frame text], [colour]).
Value dispBoxRoutine(std::span<Value> args) {
  Screen& s = screen();
  std::string frame(kSingleFrame);
  const Value& f = arg(args, 4);
  // The number 2 picks the double frame and any other number the single one. A text is used as
  // given: missing frame characters draw as blanks, and a 9th character fills the inside.
  if (f.isNumber()) frame = f.asInt() == 2 ? std::string(kDoubleFrame) : std::string(kSingleFrame);
  else if (f.isText()) frame = f.text();
  // A colour text is parsed over the standard attribute, so pairs it leaves out keep the standard
  // colour.
  Attr a = arg(args, 5).isText() ? colourAttr(arg(args, 5).text(), s.standardAttr()) : s.standardAttr();
  // Unlike SAVESCREEN and SCROLL, a missing corner here defaults to 0, not to the screen's edge.
  s.box(intArg(args, 0, 0), intArg(args, 1, 0), intArg(args, 2, 0), intArg(args, 3, 0), frame, a);
  return Value();
}

Value dispOutAtRoutine(std::span<Value> args) {
  Screen& s = screen();
  std::string text = arg(args, 2).textOr("");
  // A non-text third argument writes an empty text, which still moves the cursor to the given row
  // and column.
  if (arg(args, 3).isText()) s.write(intArg(args, 0, 0), intArg(args, 1, 0), text, arg(args, 3).text());
  else s.write(intArg(args, 0, 0), intArg(args, 1, 0), text);
  return Value();
}

Value scrollRoutine(std::span<Value> args) {
  Screen& s = screen();
  // The region defaults to the whole screen. Row and column shifts default to 0, which clears the
  // region.
  s.scroll(intArg(args, 0, 0), intArg(args, 1, 0), intArg(args, 2, s.maxRow()), intArg(args, 3, s.maxCol()),
           intArg(args, 4, 0), intArg(args, 5, 0));
  return Value();
}

Value setPosRoutine(std::span<Value> args) {
  screen().setPos(intArg(args, 0, 0), intArg(args, 1, 0));
  return Value();
}

Value setCursorRoutine(std::span<Value> args) {
  Screen& s = screen();
  // The previous shape is returned as its number even when nothing is set.
  int previous = static_cast<int>(s.cursor());
  // The shape is clamped into 0..4, so 7 becomes 4 and -1 becomes 0. A non-number argument leaves
  // the shape unchanged.
  if (arg(args, 0).isNumber()) s.setCursor(static_cast<CursorShape>(std::clamp(intArg(args, 0, 1), 0, 4)));
  return Value(previous);
}

Value qoutRoutine(std::span<Value> args) {
  screen().qout(consoleLine(args));
  return Value();
}

Value qqoutRoutine(std::span<Value> args) {
  screen().qqout(consoleLine(args));
  return Value();
}

Value devPosRoutine(std::span<Value> args) {
  screen().devPos(intArg(args, 0, 0), intArg(args, 1, 0));
  return Value();
}

Value devOutRoutine(std::span<Value> args) {
  std::optional<Attr> a;
  // A colour is passed only for a text argument. Otherwise devOut() uses its own default.
  if (arg(args, 1).isText()) a = colourAttr(arg(args, 1).text(), screen().standardAttr());
  screen().devOut(consoleText(arg(args, 0)), a);
  return Value();
}

Value setPrcRoutine(std::span<Value> args) {
  screen().setPrintHead(intArg(args, 0, 0), intArg(args, 1, 0));
  return Value();
}

Value toneRoutine(std::span<Value> args) {
  // The duration is in clock ticks of 1/18.2 second.
  screen().tone(arg(args, 0).numberOr(0), arg(args, 1).numberOr(1) / 18.2);
  return Value();
}

// Maps each upper-case routine name to its handler. The one-line lambdas only read a screen value
// or start an action, and every routine returns a Value (nil when it has nothing to give).
rt::RoutineRegistration registration{{
    {"SETCOLOR", setColourRoutine},
    {"INKEY", inkeyRoutine},
    {"LASTKEY", [](std::span<Value>) { return Value(screen().lastKey()); }},
    {"NEXTKEY", [](std::span<Value>) { return Value(screen().nextKey()); }},
    {"HB_KEYPUT", keyPutRoutine},
    {"__KEYBOARD", keyboardRoutine},
    {"SETKEY", setKeyRoutine},
    {"ALERT", alertRoutine},
    {"SAVESCREEN", saveScreenRoutine},
    {"RESTSCREEN", restScreenRoutine},
    {"DISPBOX", dispBoxRoutine},
    {"DISPOUTAT", dispOutAtRoutine},
    {"DISPBEGIN", [](std::span<Value>) { screen().beginDraw(); return Value(); }},
    {"DISPEND", [](std::span<Value>) { screen().endDraw(); return Value(); }},
    {"SCROLL", scrollRoutine},
    {"MAXROW", [](std::span<Value>) { return Value(screen().maxRow()); }},
    {"MAXCOL", [](std::span<Value>) { return Value(screen().maxCol()); }},
    {"MROW", [](std::span<Value>) { return Value(screen().mouseRow()); }},
    {"MCOL", [](std::span<Value>) { return Value(screen().mouseCol()); }},
    {"ROW", [](std::span<Value>) { return Value(screen().row()); }},
    {"COL", [](std::span<Value>) { return Value(screen().col()); }},
    {"SETPOS", setPosRoutine},
    {"SETCURSOR", setCursorRoutine},
    {"QOUT", qoutRoutine},
    {"QQOUT", qqoutRoutine},
    {"DEVPOS", devPosRoutine},
    {"DEVOUT", devOutRoutine},
    {"PROW", [](std::span<Value>) { return Value(screen().prow()); }},
    {"PCOL", [](std::span<Value>) { return Value(screen().pcol()); }},
    {"SETPRC", setPrcRoutine},
    {"__EJECT", [](std::span<Value>) { screen().eject(); return Value(); }},
    {"TONE", toneRoutine},
}};

}  // namespace

}  // namespace scr
