// ABREREG, BLOQREG, DBREFRESH: record-level waits while another workstation holds a lock.
#include "lib/tables/record_wait.h"

#include "lib/files/maintenance_log.h"
#include "lib/tables/soft_failures.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr double kPollSeconds = 3;
constexpr std::string_view kWaitColours = "W+/N, N/W,,,N/BG";

// The soft-failure scope makes a refused append lock return false instead of reaching the error
// handler; the network-error flag is cleared first so it reflects only this attempt.
bool tryAppend(ts::WorkArea& area) {
  HeldByOthersIsSoft soft;
  ts::store().setNetErr(false);
  return area.appendBlank();
}

bool tryLock(ts::WorkArea& area) {
  HeldByOthersIsSoft soft;
  return area.lockRecord();
}

}  // namespace

bool appendBlankWaiting(int attempts) {
  RT_FRAME("LIBTAB", "ABREREG");
  ts::WorkArea* area = ts::store().area();
  if (!area) return false;
  scr::Screen& screen = scr::screen();
  // Output goes to the screen so the wait box is visible; every path out puts the caller's device
  // back.
  const std::string device = screen.setDevice("SCREEN");
  if (tryAppend(*area)) {
    screen.setDevice(device);
    return true;
  }
  // The box region is saved only after the first attempt fails, so an append that succeeds at once
  // shows nothing.
  const std::string saved = screen.saveRegion(11, 15, 13, 63);
  const std::string colour = screen.setColour(kWaitColours);
  screen.clear(11, 15, 13, 63);
  screen.box(11, 15, 13, 63, scr::kSingleFrame, screen.standardAttr());
  screen.write(12, 17, "   Arquivo 'TRAVADO'. Aguarde Liberacao !!!    ");
  bool done = false;
  // failures starts at 1 for the attempt above. With attempts 2 the loop runs: fail, failures 2,
  // wait, fail, failures 3 > 2, stop. That is three tries in all, N + 1.
  for (int failures = 1;;) {
    if (tryAppend(*area)) {
      done = true;
      break;
    }
    ++failures;
    if (attempts != 0 && failures > attempts) break;
    // This waits up to kPollSeconds for a key; a key only shortens the wait and does not end the
    // loop.
    screen.inkey(kPollSeconds, scr::mask::kKeyboard);
  }
  screen.restoreRegion(11, 15, 13, 63, saved);
  screen.setColour(colour);
  screen.setDevice(device);
  return done;
}

bool lockRecordWaiting() {
  RT_FRAME("LIBTAB", "BLOQREG");
  ts::WorkArea* area = ts::store().area();
  if (!area) return false;
  scr::Screen& screen = scr::screen();
  const std::string savedScreen = screen.saveAll();
  const std::string colour = screen.colour();
  const std::string device = screen.setDevice("SCREEN");
  // There is no attempt limit here: the loop ends only when the lock is granted.
  while (!tryLock(*area)) {
    ui::MessageBoxRequest box;
    box.colour = "W+/N, N/W,,, N/BG";
    ui::BoxToken token = ui::openMessageBox(
        rt::Value("Registro 'TRAVADO'. Aguarde Liberaçâo !!! ("_cp850.str() + area->alias() + ")"), box);
    // When DBGLOCK is absent this counts as false. The index key is logged only when an order is
    // active.
    if (rt::variables().getIf("DBGLOCK", 'L').value_or(rt::Value(false)).logical()) {
      std::string key;
      if (area->order() != 0) key = text::valueToText(area->keyValue());
      files::writeLog("LOCK.LOG", rt::Value(area->alias() + " " + key));
    }
    screen.inkey(kPollSeconds, scr::mask::kKeyboard);
    ui::closeMessageBox(token);
  }
  screen.restoreAll(savedScreen);
  screen.setDevice(device);
  screen.setColour(colour);
  tryLock(*area);  // a no-op for a record already locked
  return true;
}

bool refreshRecord() {
  RT_FRAME("LIBTAB", "DBREFRESH");
  if (ts::WorkArea* area = ts::store().area()) area->refresh();
  return true;
}

namespace {

rt::Value abreReg(std::span<rt::Value> args) {
  return rt::Value(appendBlankWaiting(static_cast<int>(rt::arg(args, 0).intOr(0))));
}
rt::Value bloqReg(std::span<rt::Value>) { return rt::Value(lockRecordWaiting()); }
rt::Value dbRefresh(std::span<rt::Value>) { return rt::Value(refreshRecord()); }

const rt::RoutineRegistration kRoutines{{"ABREREG", abreReg}, {"BLOQREG", bloqReg}, {"DBREFRESH", dbRefresh}};

}  // namespace

}  // namespace tables
