#include "lib/os/close_refusal.h"

#include <span>

#include "lib/config/settings_file.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace los {

namespace {
constexpr std::string_view kErrorLog = "ERRO.LOG";

void appendLog(std::string_view text, bool withHeader) {
  if (const rt::Routine* writer = rt::registry().find("GRAVALOG")) {
    std::vector<rt::Value> args{rt::Value(kErrorLog), rt::Value(text), rt::Value(withHeader)};
    rt::Routine copy = *writer;
    copy(std::span<rt::Value>(args.data(), args.size()));
  }
}
}  // namespace

std::string closeRefusalText(std::string_view computer, std::string_view user, rt::Date day,
                             std::string_view time) {
  std::string text = "Atenção!;Favor fechar o sistema pela opção \"Fim\" do memu.;;("_cp850;
  text += rt::alltrim(computer);
  text += "/";
  text += rt::alltrim(user);
  text += "-";
  text += rt::dateToText(day);
  text += "-";
  text += time;
  return text;
}

void refuseForcedClose() {
  RT_FRAME("DUZAZERO", "FECHAX");
  std::string computer = cfg::computerName();
  std::string text = closeRefusalText(computer, cfg::accountName(), rt::Date::today(), rt::timeText());
  appendLog("Fechamento forçado"_cp850, true);
  // The maker's development stations ("ESTDEVPC...") see it in a system message box on
  // Windows; this host has none, so every station gets the alert box.
  scr::screen().alert(text);
  appendLog("Fechamento Abortado", false);
}

namespace {
const rt::RoutineRegistration kRoutines{
    {"FECHAX", [](std::span<rt::Value>) { refuseForcedClose(); return rt::Value(); }},
};
}  // namespace

}  // namespace los
