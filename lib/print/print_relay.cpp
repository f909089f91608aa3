// PRTRELAY: fetching and checking the print-relay program.
#include "lib/print/print_relay.h"

#include <optional>
#include <span>

#include "lib/config/settings_file.h"
#include "lib/ui/message_box.h"
#include "lib/web/web_download.h"
#include "platform/os/file_digest.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace lprint {

namespace {

// relayProgramFile falls back to this name when findCase finds nothing.
constexpr std::string_view kRelayName = "PRTRELAY.EXE";

// An absent setting reads as "", and surrounding blanks are trimmed.
std::string setting(const char* key) { return rt::alltrim(cfg::readSetting(key).value_or("")); }

}  // namespace

std::string relayProgramFile() {
  const std::string found = os::findCase(kRelayName);
  return found.empty() ? std::string(kRelayName) : found;
}

bool relayVerified() {
  const std::string file = relayProgramFile();
  // A missing file, or one that is not a regular file, fails before any hashing.
  if (!os::isRegularFile(os::hostPath(file))) return false;
  // Without a configured digest nothing can be trusted to run.
  const std::optional<os::Sha256> wanted = os::parseSha256(setting(kRelayDigestSetting));
  // A missing or unparsable configured digest fails even when the file is present.
  if (!wanted) return false;
  const rt::Result<os::Sha256> got = os::fileSha256(os::hostPath(file));
  // A file that cannot be read fails the check.
  return got && os::sameDigest(got.value(), *wanted);
}

bool relayPresent() {
  RT_FRAME("DUZAZERO", "PRTRELAY");
  if (relayVerified()) return true;
  const int answer = ui::alertBox(rt::Value("Atenção !;Falta um componente para este recurso;Deseja baixa-lo agora ?"_cp850.str()),
                                  std::vector<std::string>{"Sim", "Não"_cp850.str()});
  // Only the first button, "Sim", leads to a download.
  if (answer != 1) return false;
  const std::string address = setting(kRelayAddressSetting);
  // No configured address: nothing is fetched.
  if (address.empty()) return false;
  // The download is synchronous: the file is there, or not, when it returns.
  web::downloadFile(address, rt::Value(std::string(kRelayName)));
  const std::string file = os::hostPath(relayProgramFile());
  if (!relayVerified()) {
    // The rejected file is removed so a later call does not find it.
    if (os::exists(file)) (void)os::remove(file);
    return false;
  }
  (void)os::allowOwnerToRun(file);
  return true;
}

namespace {

const rt::RoutineRegistration kRoutines{{"PRTRELAY", [](std::span<rt::Value>) { return rt::Value(relayPresent()); }}};

}  // namespace

}  // namespace lprint
