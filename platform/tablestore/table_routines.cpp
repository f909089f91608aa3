// The table routines the expression language calls by name (RECNO(), EOF(), FIELDGET()...),
// and the field access it uses for field names in expressions.
#include <cctype>

#include "platform/runtime/error.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/area_impl.h"

namespace ts {

namespace {

using rt::arg;
using rt::Value;
using Args = std::span<Value>;

// The area named by an optional alias/number argument (the current one when absent).
WorkArea* areaArg(const Value& v) {
  // A number picks that area, 0 meaning the current one; numbers out of range, or naming an empty
  // slot, give null through store().area.
  if (v.isNumber()) return v.asInt() == 0 ? store().area(0) : store().area(static_cast<int>(v.asInt()));
  // Non-blank text is an alias, or an area number written as digits; an unknown name gives null
  // rather than the current area.
  if (v.isText() && !rt::alltrim(v.text()).empty()) {
    int n = store().areaOf(v.text());
    return n ? store().area(n) : nullptr;
  }
  // Anything else, including no argument or blank text, means the current area.
  return store().area(0);
}

WorkArea* current() { return store().area(0); }

Value recNo(Args args) {
  WorkArea* w = areaArg(arg(args, 0));
  // RECNO() and RECCOUNT() give 0 for an unused area instead of raising.
  return w ? Value(static_cast<unsigned long>(w->recNo())) : Value(0);
}
Value recCount(Args args) {
  WorkArea* w = areaArg(arg(args, 0));
  return w ? Value(static_cast<unsigned long>(w->recCount())) : Value(0);
}
Value deletedR(Args) {
  WorkArea* w = current();
  return Value(w ? w->deleted() : false);
}
Value foundR(Args) {
  WorkArea* w = current();
  return Value(w ? w->found() : false);
}
Value eofR(Args) {
  WorkArea* w = current();
  // With no table open, EOF() and BOF() both answer true, while DELETED() and FOUND() answer
  // false.
  return Value(w ? w->eof() : true);
}
Value bofR(Args) {
  WorkArea* w = current();
  return Value(w ? w->bof() : true);
}
Value aliasR(Args args) {
  const Value& a = arg(args, 0);
  // Only a numeric argument picks an area; any other argument names the current one. An empty slot
  // gives an empty alias.
  return Value(store().alias(a.isNumber() ? static_cast<int>(a.asInt()) : 0));
}
Value selectR(Args args) {
  const Value& a = arg(args, 0);
  // With no argument, or one that is neither nil nor text, SELECT() returns the current area
  // number. Text gives the area of that alias, or 0 when none is open.
  if (a.isNil()) return Value(store().current());
  if (a.isText()) return Value(store().areaOf(a.text()));
  return Value(store().current());
}
Value usedR(Args) { return Value(current() != nullptr); }
Value netErrR(Args args) {
  // Returns the flag as it was before the optional logical argument replaces it.
  bool was = store().netErr();
  if (arg(args, 0).isLogical()) store().setNetErr(arg(args, 0).logical());
  return Value(was);
}
Value fieldPosR(Args args) {
  WorkArea* w = current();
  return Value(w && arg(args, 0).isText() ? w->fieldPos(arg(args, 0).text()) : 0);
}
Value fieldCountR(Args) {
  WorkArea* w = current();
  return Value(w ? w->fieldCount() : 0);
}
Value fieldNameR(Args args) {
  WorkArea* w = current();
  // Field numbers are 1-based. 0, negatives, non-numbers and numbers past the field count give an
  // empty name, so FIELDNAME(5) on a four-field table gives "".
  long long n = arg(args, 0).intOr(0);
  if (!w || n < 1 || n > w->fieldCount()) return Value("");
  return Value(w->structure()[static_cast<std::size_t>(n - 1)].name);
}
Value fieldGetR(Args args) {
  WorkArea* w = current();
  long long n = arg(args, 0).intOr(0);
  if (!w || n < 1 || n > w->fieldCount()) return Value();
  return w->fieldGet(static_cast<int>(n));
}
Value fieldPutR(Args args) {
  WorkArea* w = current();
  long long n = arg(args, 0).intOr(0);
  if (!w || n < 1 || n > w->fieldCount()) return Value();
  w->fieldPut(static_cast<int>(n), arg(args, 1));
  // FIELDPUT() returns the value it was given, or nil when the area or field number is invalid and
  // nothing was written.
  return arg(args, 1);
}

void raiseNoAlias(const Value& a) {
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::NoAlias, "BASE", 1002,
                                            a.isText() ? a.text() : std::string("DBSELECTAREA"));
  e.canDefault = true;
  rt::raiseError(e);
}

Value dbSelectArea(Args args) {
  const Value& a = arg(args, 0);
  if (a.isNumber()) {
    int n = static_cast<int>(a.asInt());
    // DBSELECTAREA(0) picks the lowest free area; when all are in use, freeArea returns 0 and
    // std::max turns it into area 1.
    store().select(n == 0 ? std::max(1, store().freeArea()) : n);
  } else if (a.isText()) {
    std::string t = rt::alltrim(a.text());
    // Digit-only text selects by number, and select silently ignores a number out of range; an
    // unknown alias, by contrast, raises.
    if (std::optional<int> n = areaNumberIn(t)) store().select(*n);
    else if (store().select(t) == 0) raiseNoAlias(a);
  }
  return Value();
}

// Operations on the current area that need one open; with none they raise "work area not in use".
template <typename F>
Value withArea(const char* name, F&& f) {
  WorkArea* w = current();
  if (!w) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::NoTable, "DBCMD", 2001, name);
    e.canDefault = true;
    rt::raiseError(e);
    // Reached when the handler lets the error default: the routine then does nothing and returns
    // nil.
    return Value();
  }
  return f(*w);
}

Value dbGoTop(Args) { return withArea("DBGOTOP", [](WorkArea& w) { w.goTop(); return Value(); }); }
Value dbGoBottom(Args) { return withArea("DBGOBOTTOM", [](WorkArea& w) { w.goBottom(); return Value(); }); }
Value dbGoTo(Args args) {
  // Negative record numbers are clamped to 0 before the unsigned cast.
  return withArea("DBGOTO", [&](WorkArea& w) { w.goTo(static_cast<std::uint32_t>(std::max(0LL, arg(args, 0).intOr(0)))); return Value(); });
}
Value dbSkip(Args args) {
  // With no argument the skip is one record forward.
  return withArea("DBSKIP", [&](WorkArea& w) { w.skip(arg(args, 0).intOr(1)); return Value(); });
}
Value dbAppend(Args) { return withArea("DBAPPEND", [](WorkArea& w) { w.appendBlank(); return Value(); }); }
Value dbDelete(Args) { return withArea("DBDELETE", [](WorkArea& w) { w.deleteRecord(); return Value(); }); }
Value dbRecall(Args) { return withArea("DBRECALL", [](WorkArea& w) { w.recall(); return Value(); }); }
Value dbCommit(Args) { return withArea("DBCOMMIT", [](WorkArea& w) { w.commit(); return Value(); }); }
Value dbCommitAll(Args) {
  // Commits every open area, not only the current one.
  for (int n = 1; n <= kMaxAreas; ++n)
    if (WorkArea* w = store().area(n)) w->commit();
  return Value();
}
Value rLock(Args) {
  WorkArea* w = current();
  // With no table open, RLOCK() fails softly with false instead of raising.
  if (!w) return Value(false);
  // RLOCK() keeps one lock: it drops the area's other record locks first.
  for (std::uint32_t n : w->lockedRecords())
    if (n != w->recNo()) w->unlockRecord(n);
  return Value(w->lockRecord(0));
}
Value dbRLock(Args args) {
  WorkArea* w = current();
  if (!w) return Value(false);
  return Value(w->lockRecord(static_cast<std::uint32_t>(std::max(0LL, arg(args, 0).intOr(0)))));
}
Value dbRUnlock(Args args) {
  WorkArea* w = current();
  if (!w) return Value();
  // A numeric argument releases that record only; anything else releases every lock of the area.
  if (arg(args, 0).isNumber()) w->unlockRecord(static_cast<std::uint32_t>(arg(args, 0).asInt()));
  else w->unlockAll();
  return Value();
}
Value fLock(Args) {
  WorkArea* w = current();
  return Value(w ? w->lockFile() : false);
}
Value dbUnlock(Args) {
  if (WorkArea* w = current()) w->unlockAll();
  return Value();
}
Value dbUnlockAll(Args) {
  for (int n = 1; n <= kMaxAreas; ++n)
    if (WorkArea* w = store().area(n)) w->unlockAll();
  return Value();
}
Value dbRLockList(Args) {
  Value list = Value::array();
  // The array stays empty when no table is open.
  if (WorkArea* w = current())
    for (std::uint32_t n : w->lockedRecords()) list.arr().push_back(Value(static_cast<unsigned long>(n)));
  return list;
}
Value dbSeek(Args args) {
  return withArea("DBSEEK", [&](WorkArea& w) {
    // The second argument overrides the SOFTSEEK setting only when it is logical; the third
    // defaults to false.
    bool soft = arg(args, 1).logicalOr(rt::settings().softSeek());
    return Value(w.seek(arg(args, 0), soft, arg(args, 2).logicalOr(false)));
  });
}
Value indexOrd(Args) {
  WorkArea* w = current();
  return Value(w ? w->order() : 0);
}
Value indexKey(Args args) {
  WorkArea* w = current();
  // With no table open, the key is an empty string and INDEXORD() gives 0.
  return Value(w ? w->orderKey(static_cast<int>(arg(args, 0).intOr(0))) : std::string());
}
Value dbSetOrder(Args args) {
  if (WorkArea* w = current()) w->setOrder(static_cast<int>(arg(args, 0).intOr(0)));
  return Value();
}
Value dbCloseArea(Args) {
  // close(0) closes the current area, and that area number stays selected.
  store().close(0);
  return Value();
}
Value dbCloseAll(Args) {
  store().closeAll();
  return Value();
}
Value dbFilter(Args) {
  WorkArea* w = current();
  return Value(w ? w->filterText() : std::string());
}
Value dbStruct(Args) {
  Value list = Value::array();
  if (WorkArea* w = current())
    for (const FieldSpec& f : w->structure())
      list.arr().push_back(rt::list(f.name, std::string(1, f.type), f.length, f.decimals));
  return list;
}
Value dbInfoFullPath(Args) {
  WorkArea* w = current();
  return Value(w ? w->fullPath() : std::string());
}

// Built at static initialization, it maps each name to its routine. LASTREC shares RECCOUNT's
// routine and FIELD shares FIELDNAME's.
rt::RoutineRegistration registration{{
    {"RECNO", recNo},         {"RECCOUNT", recCount},      {"LASTREC", recCount},     {"DELETED", deletedR},
    {"FOUND", foundR},        {"EOF", eofR},               {"BOF", bofR},             {"ALIAS", aliasR},
    {"SELECT", selectR},      {"USED", usedR},             {"NETERR", netErrR},       {"FIELDPOS", fieldPosR},
    {"FCOUNT", fieldCountR},  {"FIELDNAME", fieldNameR},   {"FIELD", fieldNameR},     {"FIELDGET", fieldGetR},
    {"FIELDPUT", fieldPutR},  {"DBSELECTAREA", dbSelectArea}, {"DBGOTOP", dbGoTop},   {"DBGOBOTTOM", dbGoBottom},
    {"DBGOTO", dbGoTo},       {"DBSKIP", dbSkip},          {"DBAPPEND", dbAppend},    {"DBDELETE", dbDelete},
    {"DBRECALL", dbRecall},   {"DBCOMMIT", dbCommit},      {"DBCOMMITALL", dbCommitAll}, {"RLOCK", rLock},
    {"DBRLOCK", dbRLock},     {"DBRUNLOCK", dbRUnlock},    {"FLOCK", fLock},          {"DBUNLOCK", dbUnlock},
    {"DBUNLOCKALL", dbUnlockAll}, {"DBRLOCKLIST", dbRLockList}, {"DBSEEK", dbSeek},   {"INDEXORD", indexOrd},
    {"INDEXKEY", indexKey},   {"DBSETORDER", dbSetOrder},  {"DBCLOSEAREA", dbCloseArea}, {"DBCLOSEALL", dbCloseAll},
    {"DBFILTER", dbFilter},   {"DBSTRUCT", dbStruct},      {"DBFULLPATH", dbInfoFullPath},
}};

// Field names in expressions read and write the fields of work areas through this.
class StoreFieldAccess final : public rt::FieldAccess {
 public:
  // Reports 0 when the selected slot is empty, so expressions can tell that no table is open.
  int currentArea() override { return store().area(0) ? store().current() : 0; }
  int areaByAlias(std::string_view alias) override { return store().areaOf(alias); }
  int fieldPos(int area, std::string_view name) override {
    WorkArea* w = store().area(area);
    return w ? w->fieldPos(name) : 0;
  }
  Value fieldGet(int area, int pos) override {
    WorkArea* w = store().area(area);
    return w ? w->fieldGet(pos) : Value();
  }
  void fieldPut(int area, int pos, const Value& v) override {
    if (WorkArea* w = store().area(area)) w->fieldPut(pos, v);
  }
  // Each open gets a new number from the store's counter, so a changed value shows that a
  // different table now sits under the same area number; an empty slot gives 0.
  std::uint64_t areaGeneration(int area) override {
    WorkArea* w = store().area(area);
    return w ? w->generation() : 0;
  }
};

StoreFieldAccess g_fieldAccess;
struct Install {
  // Runs during static initialization of this file, making g_fieldAccess the field access used for
  // field names in expressions.
  Install() { rt::installFieldAccess(&g_fieldAccess); }
} g_install;

}  // namespace
}  // namespace ts
