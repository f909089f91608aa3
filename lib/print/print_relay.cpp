// PRTRELAY: fetching and checking the print-relay program.
#include "lib/print/print_relay.h"

#include <span>

#include "lib/config/settings_file.h"
#include "lib/ui/message_box.h"
#include "lib/web/web_download.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/program_file.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace lprint {

namespace {

constexpr std::string_view kRelayName = "PRTRELAY.EXE";

std::string setting(const char* key) { return rt::alltrim(cfg::readSetting(key).value_or("")); }

}  // namespace

std::string relayProgramFile() {
  const std::string found = os::findCase(kRelayName);
  return found.empty() ? std::string(kRelayName) : found;
}

bool relayVerified() {
  const std::string file = relayProgramFile();
  if (!os::isRegularFile(os::hostPath(file))) return false;
  const std::string wanted = rt::lower(setting(kRelayDigestSetting));
  // Without a configured digest nothing can be trusted to run.
  return !wanted.empty() && os::fileSha256(os::hostPath(file)) == wanted;
}

bool relayPresent() {
  RT_FRAME("DUZAZERO", "PRTRELAY");
  if (relayVerified()) return true;
  const int answer = ui::alertBox(rt::Value("Atenção !;Falta um componente para este recurso;Deseja baixa-lo agora ?"_cp850.str()),
                                  std::vector<std::string>{"Sim", "Não"_cp850.str()});
  if (answer != 1) return false;
  const std::string address = setting(kRelayAddressSetting);
  if (address.empty()) return false;
  // The download is synchronous: the file is there, or not, when it returns.
  web::downloadFile(address, rt::Value(std::string(kRelayName)));
  const std::string file = os::hostPath(relayProgramFile());
  if (!relayVerified()) {
    if (os::exists(file)) (void)os::remove(file);
    return false;
  }
  (void)os::markExecutable(file);
  return true;
}

namespace {

const rt::RoutineRegistration kRoutines{{"PRTRELAY", [](std::span<rt::Value>) { return rt::Value(relayPresent()); }}};

}  // namespace

}  // namespace lprint
