// MSGALERTA: the alert box with beep, window flash and a remembered choice.
//
// The remembered choice is kept per user and per calling routine in COOKIE1.SYS under the key
// USR_NAME + routine name (the per-user flag of READMEMO/PUTMEMO adds the user prefix). When
// the alert opens, the stored button is highlighted by pushing right-arrow keys ahead of the
// user's input.
#include "lib/config/settings_file.h"
#include "lib/ui/colour_scheme.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace ui {
namespace {

constexpr std::string_view kChoicesFile = "COOKIE1.SYS";

// The routine the choice is remembered for: the innermost frame outside this dialog module's
// alert itself.
std::string callerName() {
  for (const rt::FrameInfo& frame : rt::callStack()) {
    std::string_view routine = frame.routine ? frame.routine : "";
    if (routine != "MSGALERTA") return std::string(routine);
  }
  return "";
}

}  // namespace

int alertBox(const rt::Value& message, const AlertRequest& request) {
  RT_FRAME("DUZAZERO", "MSGALERTA");
  scr::Screen& s = scr::screen();
  detail::CursorGuard cursor(scr::CursorShape::None);
  const std::vector<std::string> buttons = request.buttons.empty() ? std::vector<std::string>{"Ok"} : request.buttons;
  s.clearKeys();

  if (request.beep) s.bell();
  // Flashing a window caption has no counterpart on a text terminal; it is left out, as a
  // failed flash is.

  const std::string key = request.caller.empty() ? callerName() : request.caller;
  if (request.rememberChoice) {
    auto stored = cfg::readSetting(cfg::SettingKey(key), /*perUser=*/true, kChoicesFile);
    long long remembered = stored ? static_cast<long long>(rt::readLeadingNumber(rt::alltrim(*stored)).value) : 0;
    if (remembered >= 2 && remembered <= static_cast<long long>(buttons.size())) {
      for (long long i = 1; i < remembered; ++i) s.pushKey(scr::key::kRight);
    }
  }

  std::string text = rt::replaceAll(detail::messageText(message, "\r\n"), ";", "\r\n");
  const int choice = s.alert(text, buttons, request.colour, request.timeoutSeconds);

  if (request.rememberChoice) {
    cfg::putMemo(cfg::SettingKey(key), /*perUser=*/true, std::to_string(choice), kChoicesFile);
  }
  return choice;
}

int alertBox(const rt::Value& message, const std::vector<std::string>& buttons) {
  AlertRequest request;
  request.buttons = buttons;
  return alertBox(message, request);
}

namespace {

rt::Value msgAlertaRoutine(std::span<rt::Value> args) {
  AlertRequest request;
  if (rt::arg(args, 1).isArray()) {
    for (const rt::Value& b : rt::arg(args, 1).arr()) request.buttons.push_back(b.textOr(""));
  }
  request.colour = rt::arg(args, 2).textOr("");
  request.timeoutSeconds = rt::arg(args, 3).numberOr(0);
  request.rememberChoice = rt::arg(args, 4).logicalOr(false);
  request.beep = rt::arg(args, 5).logicalOr(false);
  request.flash = rt::arg(args, 6).logicalOr(false);
  return alertBox(rt::arg(args, 0), request);
}

const rt::RoutineRegistration kRegistration{{"MSGALERTA", msgAlertaRoutine}};

}  // namespace
}  // namespace ui
