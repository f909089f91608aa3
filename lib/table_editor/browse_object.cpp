/*
 * Registers the TBROWSE and TBCOLUMN classes of the runtime and ties a scr::Browse to a TBROWSE
 * instance through a shared BrowseLink. BrowseBinding creates the instance and fills the link.
 * Every method, browseOf and keyRoutineStateOf reach the browse only through that link, so once
 * the binding's destructor clears the pointer they all find no browse. The moves and readings are
 * generated from two name tables, and each one is wrapped to give nil when no browse is linked.
 * languageKeyRoutine turns a block or a routine name into a key routine, keeps one binding per
 * browse and maps the result through keyRoutineResult.
 */
#include "lib/table_editor/browse_object.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"

namespace tabedit {

// What a TBROWSE object and its binding share: the browse while it is on screen, and what a
// key routine called by name keeps for it.
struct BrowseLink {
  // Set by BrowseBinding's constructor and cleared by its destructor; a null here is how every
  // method and free function tells that the browse is gone.
  scr::Browse* browse = nullptr;
  // Type-erased so that the link need not know its owner's type; keyRoutineStateOf hands out its
  // address, and the destructor resets it before clearing browse.
  std::shared_ptr<void> keyRoutineState;
};

namespace {

constexpr const char* kBrowseClass = "TBROWSE";
constexpr const char* kColumnClass = "TBCOLUMN";

// The browse is kept on the C++ side, out of reach of the caller: no variable of the object
// can point it at another browse.
class BrowseInstance : public rt::Instance {
 public:
  using rt::Instance::Instance;
  // Stays empty unless BrowseBinding's constructor fills it, so an instance made without a binding
  // answers like one whose browse has ended.
  std::shared_ptr<BrowseLink> link;
};

// Null when self is no BrowseInstance, has no link, or its binding has ended.
scr::Browse* browseOfInstance(rt::Instance& self) {
  auto* b = dynamic_cast<BrowseInstance*>(&self);
  return b && b->link ? b->link->browse : nullptr;
}

const rt::ClassRegistration kColumn([] {
  rt::ClassDef c(kColumnClass);
  // BLOCK has no default value; columnObject sets all four.
  c.var("HEADING", rt::Value("")).var("FOOTING", rt::Value("")).var("PICTURE", rt::Value("")).var("BLOCK");
  return c;
});

using Move = void (scr::Browse::*)();
struct NamedMove {
  const char* name;
  Move move;
};
// Each entry becomes a method of the same name that runs the move and then returns the object
// itself, so calls chain, as in KEPT:Down():Down().
const NamedMove kMoves[] = {
    {"UP", &scr::Browse::up},
    {"DOWN", &scr::Browse::down},
    {"PAGEUP", &scr::Browse::pageUp},
    {"PAGEDOWN", &scr::Browse::pageDown},
    {"GOTOP", &scr::Browse::goTop},
    {"GOBOTTOM", &scr::Browse::goBottom},
    {"LEFT", &scr::Browse::left},
    {"RIGHT", &scr::Browse::right},
    {"HOME", &scr::Browse::home},
    {"END", &scr::Browse::end},
    {"PANHOME", &scr::Browse::panHome},
    {"PANEND", &scr::Browse::panEnd},
    {"PANLEFT", &scr::Browse::panLeft},
    {"PANRIGHT", &scr::Browse::panRight},
    {"REFRESHALL", &scr::Browse::refreshAll},
    {"REFRESHCURRENT", &scr::Browse::refreshCurrent},
};

using Reading = rt::Value (*)(scr::Browse&);
struct NamedReading {
  const char* name;
  Reading read;
};
// NLEFT and NRIGHT cast to const so that left() and right() pick the const overloads that read an
// edge, not the moves of the same name listed in kMoves.
const NamedReading kReadings[] = {
    {"COLCOUNT", [](scr::Browse& b) { return rt::Value(b.columnCount()); }},
    {"ROWPOS", [](scr::Browse& b) { return rt::Value(b.rowPos()); }},
    {"ROWCOUNT", [](scr::Browse& b) { return rt::Value(b.rowCount()); }},
    {"COLPOS", [](scr::Browse& b) { return rt::Value(b.colPos()); }},
    {"FREEZE", [](scr::Browse& b) { return rt::Value(b.frozen()); }},
    {"COLORSPEC", [](scr::Browse& b) { return rt::Value(b.colour()); }},
    {"NTOP", [](scr::Browse& b) { return rt::Value(b.top()); }},
    {"NLEFT", [](scr::Browse& b) { return rt::Value(static_cast<const scr::Browse&>(b).left()); }},
    {"NBOTTOM", [](scr::Browse& b) { return rt::Value(b.bottom()); }},
    {"NRIGHT", [](scr::Browse& b) { return rt::Value(static_cast<const scr::Browse&>(b).right()); }},
    {"HITTOP", [](scr::Browse& b) { return rt::Value(b.hitTop()); }},
    {"HITBOTTOM", [](scr::Browse& b) { return rt::Value(b.hitBottom()); }},
    {"STABLE", [](scr::Browse& b) { return rt::Value(b.stable()); }},
};

const rt::ClassRegistration kBrowse([] {
  rt::ClassDef c(kBrowseClass);
  // The factory builds a BrowseInstance so the dynamic_casts in this file succeed; its link starts
  // empty.
  c.factory([](rt::ClassRef cls) { return std::make_shared<BrowseInstance>(std::move(cls)); });
  for (const NamedReading& r : kReadings) {
    // Copies the function pointer so that each lambda captures its own entry, not the loop
    // variable.
    Reading read = r.read;
    c.method(r.name, [read](rt::Instance& self, std::span<rt::Value>) {
      scr::Browse* b = browseOfInstance(self);
      return b ? read(*b) : rt::Value();
    });
  }
  for (const NamedMove& m : kMoves) {
    Move move = m.move;
    c.method(m.name, [move](rt::Instance& self, std::span<rt::Value>) {
      scr::Browse* b = browseOfInstance(self);
      if (!b) return rt::Value();
      (b->*move)();
      return self.self();
    });
  }
  c.method("STABILIZE", [](rt::Instance& self, std::span<rt::Value>) {
    scr::Browse* b = browseOfInstance(self);
    return b ? rt::Value(b->stabilise()) : rt::Value();
  });
  c.method("FORCESTABLE", [](rt::Instance& self, std::span<rt::Value>) {
    scr::Browse* b = browseOfInstance(self);
    if (!b) return rt::Value();
    b->forceStable();
    return self.self();
  });
  c.method("GETCOLUMN", [](rt::Instance& self, std::span<rt::Value> args) {
    scr::Browse* b = browseOfInstance(self);
    // A non-number argument gives 0, which the range check turns into nil; columns count from 1,
    // so with 2 columns only 1 and 2 give an object.
    const long long n = rt::arg(args, 0).intOr(0);
    if (!b || n < 1 || n > b->columnCount()) return rt::Value();
    return columnObject(b->column(static_cast<int>(n)));
  });
  c.method("DELCOLUMN", [](rt::Instance& self, std::span<rt::Value> args) {
    scr::Browse* b = browseOfInstance(self);
    const long long n = rt::arg(args, 0).intOr(0);
    if (!b || n < 1 || n > b->columnCount()) return rt::Value();
    // Built before the deletion, because afterwards index n names the next column or none.
    rt::Value gone = columnObject(b->column(static_cast<int>(n)));
    b->deleteColumn(static_cast<int>(n));
    return gone;
  });
  // The setters give back what the browse reports after the set, not the argument.
  c.method("_COLPOS", [](rt::Instance& self, std::span<rt::Value> args) {
    scr::Browse* b = browseOfInstance(self);
    if (!b || !rt::arg(args, 0).isNumber()) return rt::Value();
    b->setColPos(static_cast<int>(rt::arg(args, 0).asInt()));
    return rt::Value(b->colPos());
  });
  c.method("_FREEZE", [](rt::Instance& self, std::span<rt::Value> args) {
    scr::Browse* b = browseOfInstance(self);
    if (!b || !rt::arg(args, 0).isNumber()) return rt::Value();
    b->setFrozen(static_cast<int>(rt::arg(args, 0).asInt()));
    return rt::Value(b->frozen());
  });
  c.method("_COLORSPEC", [](rt::Instance& self, std::span<rt::Value> args) {
    scr::Browse* b = browseOfInstance(self);
    if (!b || !rt::arg(args, 0).isText()) return rt::Value();
    b->setColour(rt::arg(args, 0).text());
    return rt::Value(b->colour());
  });
  return c;
});

}  // namespace

// Copies the column's texts as they are now, but BLOCK calls the captured reader at each
// evaluation, so it reads the record current at that time; nil if the column has no reader.
rt::Value columnObject(const scr::BrowseColumn& c) {
  rt::Value column = rt::newInstance(kColumnClass);
  rt::Instance* col = rt::instanceOf(column);
  col->var("HEADING") = rt::Value(c.heading);
  col->var("FOOTING") = rt::Value(c.footing);
  col->var("PICTURE") = rt::Value(c.picture);
  auto read = c.value;
  col->var("BLOCK") = rt::Value::block("{|| " + c.heading + " }",
                                       [read](std::span<rt::Value>) { return read ? read() : rt::Value(); });
  return column;
}

// The link exists before the instance, so a successful cast can attach it at once.
BrowseBinding::BrowseBinding(scr::Browse& browse) : link_(std::make_shared<BrowseLink>()) {
  link_->browse = &browse;
  object_ = rt::newInstance(kBrowseClass);
  if (auto* made = dynamic_cast<BrowseInstance*>(rt::instanceOf(object_))) made->link = link_;
}

BrowseBinding::~BrowseBinding() {
  // The per-browse state goes first, while the browse still exists (an editor puts its hot
  // keys back), then the object lets go of the browse.
  link_->keyRoutineState.reset();
  // Once this is cleared, an object kept in a variable makes every method give nil, and browseOf
  // and keyRoutineStateOf return nullptr.
  link_->browse = nullptr;
}

// Valid only while the binding lives; the pointer is non-null between construction and
// destruction.
scr::Browse& BrowseBinding::browse() const { return *link_->browse; }

scr::Browse* browseOf(const rt::Value& object) {
  auto* b = dynamic_cast<BrowseInstance*>(rt::instanceOf(object));
  return b && b->link ? b->link->browse : nullptr;
}

std::shared_ptr<void>* keyRoutineStateOf(const rt::Value& object) {
  auto* b = dynamic_cast<BrowseInstance*>(rt::instanceOf(object));
  // Requires a live browse, so no state can be attached after the destructor has reset it.
  return b && b->link && b->link->browse ? &b->link->keyRoutineState : nullptr;
}

int keyRoutineResult(const rt::Value& v) {
  if (!v.isNumber()) return 1;
  long long n = v.asInt();
  // For example 2 gives 2, -1 gives 1, and 2.5 gives 1 because no integer equals 2.5; a non-number
  // gives 1.
  return n >= 0 && n <= 2 && v.asDouble() == static_cast<double>(n) ? static_cast<int>(n) : 1;
}

scr::Browse::KeyRoutine languageKeyRoutine(rt::Value routine) {
  // An empty KeyRoutine leaves the browse to its own key handling.
  if (!routine.isBlock() && !routine.isText()) return {};  // the browse's own keys: Esc and Enter end
  struct State {
    rt::Value routine;
    std::unique_ptr<BrowseBinding> binding;
  };
  auto state = std::make_shared<State>();
  state->routine = std::move(routine);
  return [state](int mode, int column, scr::Browse& b) {
    // A different browse replaces the binding; destroying the old one clears its state and link
    // first. The same browse keeps one object across calls, so CTRLDBEDIT's state persists.
    if (!state->binding || &state->binding->browse() != &b)
      state->binding = std::make_unique<BrowseBinding>(b);
    std::vector<rt::Value> args = {rt::Value(mode), rt::Value(column), state->binding->object()};
    rt::Value result;
    if (state->routine.isBlock())
      result = expr::evalBlock(state->routine, args);
    else
      result = rt::registry().call(state->routine.text(), args);
    return keyRoutineResult(result);
  };
}

}  // namespace tabedit
