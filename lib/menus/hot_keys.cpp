/*
 * Registers HOTKEY, SETKEYS, ATIVACONS and DESATCONS, all of which work on the screen's key table.
 * bindHotKey changes one binding. saveHotKeys returns every binding from -50 to 385, may clear
 * them, and then applies a restore list; the tests call it to save and clear, then again with the
 * saved list and clear false. lookupKeyOn publishes the lookup state in shared variables, selects
 * or opens a table and binds the key. lookupKeyOff unbinds the key, closes the alias and empties
 * APSQGLOBAL.
 */
#include "lib/menus/hot_keys.h"

#include "lib/tables/table_open.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace menus {

namespace {

constexpr int kFirstSavedKey = -50;
constexpr int kLastSavedKey = 385;

std::string routineName(const std::string& name) {
  std::string n = rt::alltrim(name);
  // Strips a trailing "()", so "MSGEXP()" becomes "MSGEXP".
  if (n.size() >= 2 && n.substr(n.size() - 2) == "()") n.resize(n.size() - 2);
  return n;
}

// F1 to F12 keep their bindings through SETKEYS unless all keys are asked for.
bool functionKey(int key) { return key == scr::key::kF1 || (key >= -9 && key <= -1) || key == scr::key::kF11 || key == scr::key::kF12; }

}  // namespace

bool bindHotKey(int key, const rt::Value& action, const std::optional<std::string>& message) {
  scr::Screen& s = scr::screen();
  // A name is bound as text without "()". Any other value type, such as a number, leaves the
  // binding as it was, and the result is still true.
  if (action.isNil()) s.setKey(key, rt::Value());
  else if (action.isBlock()) s.setKey(key, action);
  else if (action.isText()) s.setKey(key, rt::Value(routineName(action.text())));
  if (message) ui::messageLine(*message);
  return true;
}

rt::Value saveHotKeys(const rt::Value& restore, bool clear, bool allKeys) {
  scr::Screen& s = scr::screen();
  rt::Value found = rt::Value::array();
  for (int k = kFirstSavedKey; k <= kLastSavedKey; ++k) {
    scr::KeyAction a = s.getKey(k);
    if (a.isNil()) continue;
    // Each pair is recorded before its key is cleared, so the returned list also holds the
    // bindings that were removed.
    found.arr().push_back(rt::Value::array({rt::Value(k), a}));
    if (clear && (allKeys || !functionKey(k))) s.setKey(k, rt::Value());
  }
  // The restore runs after the clearing, so restored keys stay bound even when clear is true.
  // Entries that are not arrays, have fewer than two items, or lack a numeric key are skipped.
  if (restore.isArray())
    for (const rt::Value& pair : restore.arr())
      if (pair.isArray() && pair.arr().size() >= 2 && pair.arr()[0].isNumber())
        s.setKey(static_cast<int>(pair.arr()[0].asInt()), pair.arr()[1]);
  return found;
}

bool lookupKeyOn(const LookupKeyRequest& r) {
  rt::Variables& vars = rt::variables();
  // These variables carry the lookup's key, routine, search flag and state. NCONTEXCL is reset to
  // 0 on every call.
  vars.set("NTECLACONS", rt::Value(r.key));
  vars.set("CFUNCCONS", rt::Value(r.routine));
  vars.set("LSTTPESQ", rt::Value(r.search));
  vars.set("NSTTCONS", rt::Value(r.state));
  vars.set("NCONTEXCL", rt::Value(0));
  if (!rt::alltrim(r.message).empty()) ui::messageLine(r.message);
  // A nonzero work area wins over a table name. The index is passed only when it is not blank.
  if (r.area != 0) {
    ts::store().select(r.area);
  } else if (!rt::alltrim(r.table).empty()) {
    tables::OpenOptions o;
    if (!rt::alltrim(r.index).empty()) o.indexes.push_back(rt::alltrim(r.index));
    o.mode = r.mode;
    tables::openTable(rt::alltrim(r.table), o);
  }
  std::string name = routineName(r.routine);
  // A blank routine name removes the binding instead of binding an empty name.
  scr::screen().setKey(r.key, name.empty() ? rt::Value() : rt::Value(name));
  return true;
}

bool lookupKeyOff(const std::string& message, int key, const std::string& alias, int area) {
  rt::Variables& vars = rt::variables();
  vars.set("NTECLACONS", rt::Value(key));
  scr::screen().setKey(key, rt::Value());
  if (!rt::alltrim(message).empty()) ui::messageLine(message);
  // The alias is closed only when selecting it gives a nonzero area. The given area is then
  // selected.
  if (!rt::alltrim(alias).empty() && ts::store().select(rt::alltrim(alias)) != 0) ts::store().close();
  if (area != 0) ts::store().select(area);
  // APSQGLOBAL is emptied only when it already exists; it is never created here.
  if (vars.exists("APSQGLOBAL")) vars.set("APSQGLOBAL", rt::Value::array());
  return true;
}

namespace {

using rt::arg;

rt::Value hotKeyRoutine(std::span<rt::Value> a) {
  // A non-numeric key does nothing and still returns true.
  if (!arg(a, 0).isNumber()) return rt::Value(true);
  std::optional<std::string> message;
  if (arg(a, 2).isText()) message = arg(a, 2).text();
  return rt::Value(bindHotKey(static_cast<int>(arg(a, 0).asInt()), arg(a, 1), message));
}

rt::Value ativaConsRoutine(std::span<rt::Value> a) {
  LookupKeyRequest r;
  r.message = arg(a, 0).textOr("");
  r.area = static_cast<int>(arg(a, 1).intOr(0));
  r.search = arg(a, 2).logicalOr(true);
  r.state = static_cast<int>(arg(a, 3).intOr(1));
  r.key = static_cast<int>(arg(a, 4).intOr(9));
  // Any non-text routine argument, not only a missing one, falls back to "ConsTab".
  r.routine = arg(a, 5).isText() ? arg(a, 5).text() : "ConsTab";
  r.table = arg(a, 6).textOr("");
  r.index = arg(a, 7).textOr("");
  r.mode = static_cast<int>(arg(a, 8).intOr(0));
  return rt::Value(lookupKeyOn(r));
}

const rt::RoutineRegistration kRegistration{
    {"HOTKEY", hotKeyRoutine},
    {"SETKEYS",
     [](std::span<rt::Value> a) { return saveHotKeys(arg(a, 0), arg(a, 1).logicalOr(true), arg(a, 2).logicalOr(false)); }},
    {"ATIVACONS", ativaConsRoutine},
    {"DESATCONS",
     [](std::span<rt::Value> a) {
       return rt::Value(lookupKeyOff(arg(a, 0).textOr(""), static_cast<int>(arg(a, 1).intOr(9)), arg(a, 2).textOr(""),
                                     static_cast<int>(arg(a, 3).intOr(0))));
     }},
};

}  // namespace

}  // namespace menus
