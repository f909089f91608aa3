/*
 * Defines the tAmbiente class and the AMBIENTE routine that makes one. Init calls keep, which
 * stores the screen image, the non-nil settings entries, the cursor position, the colour and the
 * cursor shape in the instance's variables. Close and the object's release both call giveBack,
 * which puts that snapshot back. giveBack does nothing until keep has stored the settings hash,
 * and it leaves the saved variables in place, so each later call restores the same snapshot.
 */
#include "lib/environment/screen_environment.h"

#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/screen/screen.h"

namespace environment {

namespace {

// The screen's own state beside the settings table: the colour and cursor the settings only
// mirror (setting entry 15 or 16 does not change the screen; the screen's setters do).
constexpr const char* kColour = "CCORTELA";
constexpr const char* kCursor = "NCURSOR";

void keep(rt::Instance& self) {
  scr::Screen& s = scr::screen();
  self.var("CTELA") = ui::saveWholeScreen();
  rt::Value sets = rt::Value::hash();
  // Entry 0 is not saved, and nil entries are left out of the hash. If only entries 5 and 20 hold
  // values, the hash is {5: v5, 20: v20}.
  for (int n = 1; n < rt::kSetTableSize; ++n) {
    rt::Value v = rt::settings().get(n);
    if (!v.isNil()) sets.hsh().set(rt::Value(n), v);
  }
  self.var("HSETS") = sets;
  self.var("NLINHA") = rt::Value(s.row());
  self.var("NCOLUNA") = rt::Value(s.col());
  self.var(kColour) = rt::Value(s.colour());
  self.var(kCursor) = rt::Value(static_cast<int>(s.cursor()));
}

void giveBack(rt::Instance& self) {
  scr::Screen& s = scr::screen();
  const rt::Value& sets = self.var("HSETS");
  // An instance whose Init never ran has no hash here, so its Close and release leave everything
  // as it is.
  if (!sets.isHash()) return;  // never kept
  for (int n = 1; n < rt::kSetTableSize; ++n) {
    const rt::Value* v = sets.hsh().find(rt::Value(n));
    // An entry missing from the hash is set to nil, so entries that were nil when the snapshot was
    // kept are cleared again.
    rt::settings().set(n, v ? *v : rt::Value());
  }
  if (self.var(kColour).isText()) s.setColour(self.var(kColour).text());
  if (self.var(kCursor).isNumber()) s.setCursor(static_cast<scr::CursorShape>(self.var(kCursor).asInt()));
  if (!self.var("CTELA").isNil()) ui::restoreWholeScreen(self.var("CTELA"));
  // The position is set last, after the screen image. An absent row or column counts as 0.
  s.setPos(static_cast<int>(self.var("NLINHA").intOr(0)), static_cast<int>(self.var("NCOLUNA").intOr(0)));
}

rt::ClassDef environmentClass() {
  rt::ClassDef c("tAmbiente");
  c.var("cTela").var("hSets").var("nLinha").var("nColuna").var(kColour).var(kCursor);
  c.method("Init", [](rt::Instance& self, std::span<rt::Value>) {
    RT_FRAME("TTELA", "INIT");
    keep(self);
    return self.self();
  });
  c.method("Close", [](rt::Instance& self, std::span<rt::Value>) {
    RT_FRAME("TTELA", "CLOSE");
    giveBack(self);
    return self.self();
  });
  // Release runs the same restore as Close, so an object dropped without Close still gives the
  // screen back.
  c.onRelease([](rt::Instance& self) { giveBack(self); });
  return c;
}

const rt::ClassRegistration kClass(environmentClass);

rt::Value ambienteRoutine(std::span<rt::Value>) {
  RT_FRAME("TTELA", "AMBIENTE");
  return newScreenEnvironment();
}

const rt::RoutineRegistration kRoutines{{"AMBIENTE", ambienteRoutine}};

}  // namespace

rt::Value newScreenEnvironment() { return rt::newObject(kEnvironmentClass); }

}  // namespace environment
