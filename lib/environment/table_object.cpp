/*
 * Implements tTabela, ABRETABELA and FIELDX. Init notes the selected area, opens the table unless
 * it is already open, and records the alias, record, order and scopes of the table's area. Every
 * method finds the area again by alias through tableOf, so once the alias is closed they give nil,
 * an empty result or self. Methods that select or move the record pointer run inside AreaSelected,
 * which puts the earlier selection back when they end. Close and release share closeTableObject,
 * and messages that are no method go to notFound, which reads or writes the field of that name.
 */
#include "lib/environment/table_object.h"

#include "lib/tables/record_wait.h"
#include "lib/tables/table_open.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace environment {

namespace {

using rt::arg;

// The object's table, or nullptr when its alias is no longer open.
ts::WorkArea* tableOf(rt::Instance& self) {
  const rt::Value& alias = self.var("CALIAS");
  if (!alias.isText() || alias.text().empty()) return nullptr;
  int n = ts::store().areaOf(alias.text());
  // Only a positive area number is looked up; anything else means the alias is not open.
  return n > 0 ? ts::store().area(n) : nullptr;
}

// Selects the object's area for the time of a method and puts the previous selection back.
class AreaSelected {
 public:
  // The selection is captured before switching, and the destructor restores it even when no area
  // was given.
  explicit AreaSelected(ts::WorkArea* w) : was_(ts::store().current()) {
    if (w) ts::store().select(w->number());
  }
  ~AreaSelected() { ts::store().select(was_); }
  AreaSelected(const AreaSelected&) = delete;
  AreaSelected& operator=(const AreaSelected&) = delete;

 private:
  int was_;
};

int fieldPosition(ts::WorkArea* w, const rt::Value& field) {
  if (!w) return 0;
  if (field.isNumber()) {
    long long n = field.asInt();
    // Numbers count only inside 1..fieldCount, so 0 or fieldCount+1 gives 0. Text is trimmed
    // before the lookup, so " CODIGO " finds CODIGO. Any other type gives 0, which means "no
    // field" everywhere in this file.
    return n >= 1 && n <= w->fieldCount() ? static_cast<int>(n) : 0;
  }
  return field.isText() ? w->fieldPos(rt::alltrim(field.text())) : 0;
}

// Writes every name -> value of `values` into the current record: after appending one when
// asked (ABREREG), else under the record's lock (BLOQREG); the lock taken here is released.
void writeFields(ts::WorkArea& w, const rt::Value& values, bool append) {
  AreaSelected selected(&w);
  // 0 stands for "no lock taken here", so nothing is released at the end.
  std::uint32_t lockedHere = 0;
  if (append) {
    // When the append does not succeed, nothing is written.
    if (!tables::appendBlankWaiting()) return;
    lockedHere = w.recNo();
  } else {
    auto held = w.lockedRecords();
    // A lock already held on this record, or on the whole file, belongs to the caller. The record
    // is then left locked after the write.
    bool already = std::find(held.begin(), held.end(), w.recNo()) != held.end() || w.fileLocked();
    tables::lockRecordWaiting();
    if (!already) lockedHere = w.recNo();
  }
  // Keys that name no field are skipped without notice.
  for (const auto& entry : values.hsh().entries())
    if (int pos = fieldPosition(&w, entry.first); pos > 0) w.fieldPut(pos, entry.second);
  // The record is flushed before the lock taken here is released.
  w.flush();
  if (lockedHere) w.unlockRecord(lockedHere);
}

void closeTableObject(rt::Instance& self) {
  RT_FRAME("TTABELA", "CLOSE");
  ts::TableStore& store = ts::store();
  if (ts::WorkArea* w = tableOf(self)) {
    const rt::Value& scopes = self.var("AORDSCOPE");
    // A borrowed table gets back its order, then its scopes, then its record. A table this object
    // opened is closed instead.
    if (self.var("LESTAVAABERTO").logicalOr(false)) {
      w->setOrder(static_cast<int>(self.var("NINDEXANT").intOr(0)));
      if (scopes.isArray() && scopes.arr().size() == 2) {
        w->setScopeTop(scopes.arr()[0]);
        w->setScopeBottom(scopes.arr()[1]);
      }
      w->goTo(static_cast<std::uint32_t>(self.var("NRECANT").intOr(0)));
    } else {
      store.close(w->number());
    }
  }
  // The earlier area is reselected whether or not the table was still open.
  if (int before = static_cast<int>(self.var("NAREAANT").intOr(0)); before > 0) store.select(before);
}

rt::Value init(rt::Instance& self, std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "INIT");
  ts::TableStore& store = ts::store();
  // This is noted before opening, because the open changes the selection.
  self.var("NAREAANT") = rt::Value(store.current());
  tables::OpenOptions options = tables::openOptionsFrom(args);
  std::optional<int> order = options.order;
  options.order.reset();  // the order in force before is noted first
  const std::string table = arg(args, 0).textOr("");
  const bool opened = tables::openIfClosed(table, options);
  // The open result is stored inverted: true means the table was already open and is only
  // borrowed.
  self.var("LESTAVAABERTO") = rt::Value(!opened);
  // An open that failed (the handler let it pass) leaves another table selected: that one is
  // not the object's, and its Close must not touch it.
  const std::string alias = tables::aliasFor(options.alias.empty() ? table : options.alias);
  ts::WorkArea* w = store.currentArea();
  // The comparison ignores case. On a mismatch CALIAS keeps its default "", so tableOf gives
  // nullptr and Close only reselects the earlier area.
  if (!w || rt::upper(w->alias()) != rt::upper(alias)) return self.self();
  self.var("CALIAS") = rt::Value(w->alias());
  self.var("NRECANT") = rt::Value(static_cast<long long>(w->recNo()));
  self.var("NINDEXANT") = rt::Value(w->order());
  rt::Value scopes = rt::Value::array({w->scopeTop(), w->scopeBottom()});
  self.var("AORDSCOPE") = scopes;
  // The requested order is applied only after NINDEXANT has recorded the one in force.
  if (order) w->setOrder(*order);
  return self.self();
}

rt::Value fieldGetMethod(rt::Instance& self, std::span<rt::Value> args) {
  ts::WorkArea* w = tableOf(self);
  rt::Value target = arg(args, 0);
  // Without a hash argument the result is a new hash of every field name to its value, in
  // structure order. It is empty when the table is closed.
  if (!target.isHash()) {
    target = rt::Value::hash();
    if (w)
      for (int i = 1; i <= w->fieldCount(); ++i)
        target.hsh().set(rt::Value(w->structure()[static_cast<std::size_t>(i - 1)].name), w->fieldGet(i));
    return target;
  }
  // The entries are iterated over a copy because the loop writes into the same hash. Only keys
  // that name a field are filled; other keys keep their values.
  for (const auto& entry : std::vector(target.hsh().entries()))
    if (int pos = fieldPosition(w, entry.first); pos > 0) target.hsh().set(entry.first, w->fieldGet(pos));
  return target;
}

rt::Value seekMethod(rt::Instance& self, std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "SEEK");
  ts::WorkArea* w = tableOf(self);
  if (!w) return rt::Value();
  AreaSelected selected(w);
  // The third and fourth arguments pass to seek as flags, false when absent.
  w->seek(arg(args, 0), arg(args, 2).logicalOr(false), arg(args, 3).logicalOr(false));
  // The second argument decides the result after the seek, taken on the found record: a block is
  // evaluated, a hash is filled as in FieldGet, text is evaluated as an expression, and anything
  // else gives self.
  const rt::Value& what = arg(args, 1);
  if (what.isBlock()) return expr::evalBlock(what);
  if (what.isHash()) {
    rt::Value filled = what;
    return fieldGetMethod(self, std::span<rt::Value>(&filled, 1));
  }
  if (what.isText()) return expr::evaluate(what.text());
  return self.self();
}

rt::Value listaMethod(rt::Instance& self, std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "LISTA");
  rt::Value list = rt::Value::array();
  ts::WorkArea* w = tableOf(self);
  if (!w) return list;
  AreaSelected selected(w);
  const rt::Value& source = arg(args, 0);
  // Text names the field to collect. A block is evaluated for each record instead, and any other
  // source collects nil.
  const int pos = source.isText() ? w->fieldPos(rt::alltrim(source.text())) : 0;
  // A nil or blank condition passes, and a result that is not logical counts as true.
  auto test = [](const rt::Value& condition) {
    if (condition.isBlock()) return expr::evalBlock(condition).logicalOr(true);
    if (condition.isText() && !rt::alltrim(condition.text()).empty())
      return expr::evaluate(condition.text()).logicalOr(true);
    return true;
  };
  // The scopes and the record are saved here and restored after the walk.
  const rt::Value top = w->scopeTop(), bottom = w->scopeBottom();
  const std::uint32_t record = w->recNo();
  const rt::Value& scope = arg(args, 2);
  // A {top, bottom} pair sets temporary scopes. A non-nil scalar with an active order seeks to it,
  // so the walk starts at the first matching key. Anything else starts at the top.
  if (scope.isArray() && scope.arr().size() == 2) {
    w->setScopeTop(scope.arr()[0]);
    w->setScopeBottom(scope.arr()[1]);
    w->goTop();
  } else if (!scope.isNil() && w->order() > 0) {
    w->seek(scope);
  } else {
    w->goTop();
  }
  // Argument 2 is a while-condition that ends the walk at the first failing record, while argument
  // 4 only skips records. With a while-block that fails at record 10, records from 10 on are never
  // visited.
  while (!w->eof() && test(arg(args, 1))) {
    if (test(arg(args, 3))) list.arr().push_back(pos > 0 ? w->fieldGet(pos) : source.isBlock() ? expr::evalBlock(source) : rt::Value());
    w->skip(1);
  }
  w->setScopeTop(top);
  w->setScopeBottom(bottom);
  w->goTo(record);
  return list;
}

rt::Value criaIndiceMethod(rt::Instance& self, std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "CRIAINDICE");
  ts::WorkArea* w = tableOf(self);
  const rt::Value& list = arg(args, 0);
  if (!w || !list.isArray()) return self.self();
  std::vector<std::string> files;
  for (const rt::Value& entry : list.arr()) {
    // Entries that are not at least {file text, key text} are skipped.
    if (!entry.isArray() || entry.arr().size() < 2 || !entry.arr()[0].isText() || !entry.arr()[1].isText()) continue;
    ts::IndexRequest r;
    r.file = rt::alltrim(entry.arr()[0].text());
    r.key = entry.arr()[1].text();
    if (w->createIndex(r)) files.push_back(r.file);
  }
  // All indexes are closed and only the ones just created are attached, so indexes open before
  // this call are no longer in use.
  w->closeIndexes();
  for (const auto& f : files) w->attachIndex(f);
  return self.self();
}

rt::Value getPutMethod(rt::Instance& self, std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "GETPUT");
  ts::WorkArea* w = tableOf(self);
  if (!w) return rt::Value();
  const rt::Value& what = arg(args, 0);
  // A hash writes its fields, appending a record first when argument 2 is true, and gives nil. A
  // name or number reads that field.
  if (what.isHash()) {
    writeFields(*w, what, arg(args, 1).logicalOr(false));
    return rt::Value();
  }
  int pos = fieldPosition(w, what);
  return pos > 0 ? w->fieldGet(pos) : rt::Value();
}

std::optional<rt::Value> notFound(rt::Instance& self, std::string_view message, bool assign, std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "MSGNOTFOUND");
  ts::WorkArea* w = tableOf(self);
  // The name is looked up as given. MsgNotFound upper-cases it before calling here.
  const int pos = w ? w->fieldPos(message) : 0;
  if (pos == 0) {
    ui::alertBox(rt::Value("Erro na classe tTabela!;Objeto: \""_cp850.str() + std::string(message) +
                           "\" não é um metodo, propriedade ou campo da tabela \""_cp850.str() +
                           self.var("CALIAS").textOr("") + "\""));
    return rt::Value();
  }
  // A write goes through writeFields under the record's lock and gives back the assigned value.
  if (!assign) return w->fieldGet(pos);
  rt::Value values = rt::Value::hash();
  values.hsh().set(rt::Value(std::string(message)), arg(args, 0));
  writeFields(*w, values, false);
  return arg(args, 0);
}

rt::ClassDef tableClass() {
  rt::ClassDef c("tTabela");
  c.var("lEstavaAberto", rt::Value(false)).var("cAlias", rt::Value("")).var("nRecAnt", rt::Value(0));
  c.var("nIndexAnt", rt::Value(0)).var("aOrdScope", rt::Value::array()).var("nAreaAnt", rt::Value(0));
  c.method("Init", init);
  c.method("FieldGet", fieldGetMethod);
  c.method("FieldPos", [](rt::Instance& self, std::span<rt::Value> args) {
    return rt::Value(fieldPosition(tableOf(self), arg(args, 0).isText() ? arg(args, 0) : rt::Value("")));
  });
  c.method("Found", [](rt::Instance& self, std::span<rt::Value>) {
    ts::WorkArea* w = tableOf(self);
    return rt::Value(w && w->found());
  });
  c.method("Seek", seekMethod);
  c.method("Lista", listaMethod);
  c.method("CriaIndice", criaIndiceMethod);
  c.method("Close", [](rt::Instance& self, std::span<rt::Value>) {
    closeTableObject(self);
    return self.self();
  });
  c.method("GetPut", getPutMethod);
  c.method("MsgNotFound", [](rt::Instance& self, std::span<rt::Value> args) {
    std::string name = rt::upper(arg(args, 0).textOr(""));
    // "_NAME" counts as an assignment only when a value follows. For example,
    // MsgNotFound("_codigo", 5) writes 5 to CODIGO, while "_codigo" alone is looked up with its
    // underscore.
    bool assign = name.starts_with("_") && args.size() > 1;
    if (assign) name.erase(0, 1);
    return notFound(self, name, assign, args.size() > 1 ? args.subspan(1) : std::span<rt::Value>()).value_or(rt::Value());
  });
  c.onUnknownMessage(notFound);
  c.onRelease(closeTableObject);
  return c;
}

const rt::ClassRegistration kClass(tableClass);

rt::Value abreTabelaRoutine(std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "ABRETABELA");
  return openTableObject(args);
}

rt::Value fieldxRoutine(std::span<rt::Value> args) {
  RT_FRAME("TTABELA", "FIELDX");
  // A second argument, even nil, is passed on, so FIELDX(x, nil) stores nil.
  return fieldx(arg(args, 0), args.size() > 1 ? &args[1] : nullptr);
}

const rt::RoutineRegistration kRoutines{{"ABRETABELA", abreTabelaRoutine}, {"FIELDX", fieldxRoutine}};

}  // namespace

rt::Value openTableObject(std::span<rt::Value> args) { return rt::newObject(kTableClass, args); }

// This works on the current work area, not on a tTabela. With no area, fieldPosition gives 0 and
// the result is nil.
rt::Value fieldx(const rt::Value& field, const rt::Value* value) {
  ts::WorkArea* w = ts::store().currentArea();
  int pos = fieldPosition(w, field);
  if (pos == 0) return rt::Value();
  if (!value) return w->fieldGet(pos);
  w->fieldPut(pos, *value);
  return *value;
}

}  // namespace environment
