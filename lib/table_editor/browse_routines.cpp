// CTRLDBEDIT, DOGET and INSERECOLUNA as the system calls them by name: on the browse object
// (browse_object.h) that the browse on screen hands to its key routine, key actions and
// callbacks. A value that is no browse on screen (a number, an object kept in a variable after
// its browse ended) is refused with an argument error ("BASE" 1099) and nothing is done.
//
//   CTRLDBEDIT(nMode, nColumn, oBrowse, aActions, xDelete, nFrozen, lEditOnEnter, lHighlight,
//              lScrollBar, bIdle, lEndAtTop, bSetUp, cColumnFile, lAppendOnIns)
//     aActions: a hash of key code => block, or an array of {key code, block} pairs (the
//     language writes no hash literal); each block receives (oBrowse, nColumn, oColumn).
//     xDelete: a logical, or a block asked at each Del. bSetUp receives oBrowse.
//     The options are read at the first call for a browse (the set-up, mode -1) and kept for
//     that browse, as the editor's state is: later calls pass the same ones.
//   DOGET(oBrowse, lLock = .T.)                              -> navigation key code
//   INSERECOLUNA(oBrowse, nPosition, cHeading, cExpression, lQuiet = .F.)  -> 2
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/table_editor/browse_object.h"
#include "lib/table_editor/table_editor.h"
#include "platform/expr/expr.h"
#include "platform/expr/raise.h"
#include "platform/runtime/registry.h"

namespace tabedit {

namespace {

using rt::arg;

scr::Browse* browseArgument(std::string_view routine, std::span<rt::Value> a, std::size_t n) {
  scr::Browse* b = browseOf(arg(a, n));
  if (!b)
    expr::raiseArgument(expr::subcode::kFunctionArgument, routine,
                        std::span<const rt::Value>(a.data(), a.size()));
  return b;
}

// A block of the caller as a key action: (oBrowse, nColumn, oColumn).
KeyAction blockAction(rt::Value block, rt::Value object) {
  return [block, object](scr::Browse&, int column, scr::BrowseColumn& current) {
    std::vector<rt::Value> args = {object, rt::Value(column), columnObject(current)};
    return expr::evalBlock(block, args);
  };
}

void addActions(EditorOptions& o, const rt::Value& actions, const rt::Value& object) {
  auto add = [&](const rt::Value& key, const rt::Value& block) {
    if (key.isNumber() && block.isBlock())
      o.actions[static_cast<int>(key.asInt())] = blockAction(block, object);
  };
  if (actions.isHash()) {
    for (const auto& [key, block] : actions.hsh().entries()) add(key, block);
  } else if (actions.isArray()) {
    for (const rt::Value& pair : actions.arr())
      if (pair.isArray() && pair.arr().size() >= 2) add(pair.arr()[0], pair.arr()[1]);
  }
}

EditorOptions optionsFrom(std::span<rt::Value> a, const rt::Value& object) {
  EditorOptions o;
  addActions(o, arg(a, 3), object);
  if (const rt::Value& del = arg(a, 4); del.isBlock()) {
    o.deleteAllowed = [del] { return expr::evalBlock(del).logicalOr(false); };
  } else if (del.logicalOr(false)) {
    o.deleteAllowed = [] { return true; };
  }
  o.frozen = static_cast<int>(arg(a, 5).intOr(0));
  o.editOnEnter = arg(a, 6).logicalOr(false);
  o.highlightRow = arg(a, 7).logicalOr(false);
  o.scrollBar = arg(a, 8).logicalOr(false);
  if (const rt::Value& idle = arg(a, 9); idle.isBlock()) o.idle = [idle] { return expr::evalBlock(idle); };
  o.endAtTop = arg(a, 10).logicalOr(false);
  if (const rt::Value& setUp = arg(a, 11); setUp.isBlock()) {
    o.setUp = [setUp, object](scr::Browse&) {
      std::vector<rt::Value> args = {object};
      expr::evalBlock(setUp, args);
    };
  }
  if (arg(a, 12).isText()) o.columnFile = arg(a, 12).text();
  o.appendOnIns = arg(a, 13).logicalOr(false);
  return o;
}

rt::Value ctrlDbEditRoutine(std::span<rt::Value> a) {
  scr::Browse* b = browseArgument("CTRLDBEDIT", a, 2);
  if (!b) return rt::Value(0);
  const rt::Value object = arg(a, 2);
  std::shared_ptr<void>* state = keyRoutineStateOf(object);
  if (!*state) {
    auto editor = std::make_shared<TableEditor>(optionsFrom(a, object));
    editor->useObject(object);
    *state = editor;
  }
  auto* editor = static_cast<TableEditor*>(state->get());
  const int mode = static_cast<int>(arg(a, 0).intOr(0));
  const int column = static_cast<int>(arg(a, 1).intOr(b->colPos()));
  return rt::Value((*editor)(mode, column, *b));
}

rt::Value doGetRoutine(std::span<rt::Value> a) {
  scr::Browse* b = browseArgument("DOGET", a, 0);
  if (!b) return rt::Value(0);
  return rt::Value(editCell(*b, arg(a, 1).logicalOr(true)));
}

rt::Value insereColunaRoutine(std::span<rt::Value> a) {
  scr::Browse* b = browseArgument("INSERECOLUNA", a, 0);
  if (!b) return rt::Value(2);
  const int position = static_cast<int>(arg(a, 1).intOr(b->colPos()));
  return rt::Value(
      insertColumn(*b, position, arg(a, 2).textOr(""), arg(a, 3).textOr(""), arg(a, 4).logicalOr(false)));
}

const rt::RoutineRegistration kRoutines{
    {"CTRLDBEDIT", ctrlDbEditRoutine}, {"DOGET", doGetRoutine}, {"INSERECOLUNA", insereColunaRoutine}};

}  // namespace

}  // namespace tabedit
