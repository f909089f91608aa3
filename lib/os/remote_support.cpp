/*
 * PERMITIRACESSO looks for the remote-access program in a list of folders and, when it is not
 * found, downloads it from a configured address, checks its SHA-256 against a configured digest
 * and only then runs it through shellExecute. A please-wait box is open during each step:
 * searching, then downloading, then running. The search box closes before the next box opens. Each
 * refusal goes through GRAVALOG into ERRO.LOG and is also shown in an alert. A download that fails
 * or does not match the digest removes its temporary file, so nothing unchecked is left under the
 * program's name.
 */
#include "lib/os/remote_support.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/os/shell_execute.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_digest.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

constexpr std::string_view kErrorLog = "ERRO.LOG";

// Nothing is logged when no GRAVALOG routine is registered. The arguments are the log file name,
// the text and true.
void appendLog(const std::string& text) {
  if (const rt::Routine* writer = rt::registry().find("GRAVALOG")) {
    std::vector<rt::Value> args{rt::Value(kErrorLog), rt::Value(text), rt::Value(true)};
    rt::Routine copy = *writer;
    copy(std::span<rt::Value>(args.data(), args.size()));
  }
}

// The please-wait box of one step, closed when the step ends.
class WaitBox {
 public:
  // The box opens when the object is built. If the box gives no token, close() has nothing to
  // close.
  explicit WaitBox(std::string_view text) : token_(ui::openMessageBox(rt::Value(std::string(text)))) {}
  ~WaitBox() { close(); }
  // close() can be called more than once, because the token is reset after the first call. The
  // destructor's later call then does nothing.
  void close() {
    if (token_) ui::closeMessageBox(*token_);
    token_.reset();
  }
  // Copying is not allowed, so one token is never closed by two objects.
  WaitBox(const WaitBox&) = delete;
  WaitBox& operator=(const WaitBox&) = delete;

 private:
  std::optional<ui::BoxToken> token_;
};

// Logged and shown: why the program was not run.
void refuse(const std::string& logText, const std::string& alertText) {
  // The log text and the alert text differ: the log has the address and the setting name, and the
  // alert is split into lines with ";".
  appendLog(logText);
  ui::alertBox(rt::Value(alertText), std::vector<std::string>{"Ok"});
}

// A "/" is added only when the folder does not already end in a separator, and an empty folder
// gives the bare name. For example, "/usr/bin" and "acesso" give "/usr/bin/acesso".
std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return os::isSeparator(last) ? folder + name : folder + "/" + name;
}

// The folders searched for the program, in order, each once.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders;
  // Empty folders are skipped. Each folder is made into a full host path before the duplicate
  // check, so two spellings of one folder are searched once.
  auto add = [&](std::string folder) {
    if (folder.empty()) return;
    folder = os::fullPath(os::hostPath(folder));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  };
  add(os::currentFolder());
  // The desktop is searched only when a GETSPECIALFOLDER routine is registered. A non-text answer
  // becomes "" and is skipped.
  if (std::optional<rt::Value> desktop = rt::registry().callIfRegistered("GETSPECIALFOLDER", {rt::Value("Desktop")}))
    add(desktop->textOr(""));
  // The root of the command interpreter's drive ("C:\" of COMSPEC), then of the current drive;
  // on this host both are the root of the file system.
  std::string comspec = os::environment("COMSPEC").value_or("");
  if (!comspec.empty()) add(comspec.substr(0, 3));
  add("/");
  // The PATH folders come last, so a copy in the current folder or on the desktop wins.
  for (const std::string& folder : os::pathFolders()) add(folder);
  return folders;
}

// Returns the first match, searched without regard to case, that is a regular file, or "" when no
// folder has one.
std::string findProgram(const std::string& name) {
  for (const std::string& folder : searchFolders()) {
    std::string found = os::findIgnoringCase(joined(folder, name));
    if (!found.empty() && os::isRegularFile(found)) return found;
  }
  return "";
}

// Downloads the address into `target` through a temporary file that becomes `target` only
// once its digest matches. Returns the full path of `target`, or "" (the reason given).
std::string downloadChecked(const std::string& address, const std::string& target) {
  // A digest that is missing or cannot be parsed refuses the download before any transfer is
  // started.
  std::optional<os::Sha256> expected =
      os::parseSha256(cfg::readSetting(kRemoteSupportDigestSetting).value_or(""));
  if (!expected) {
    refuse(std::string("Acesso remoto: ") + address + " não executado: o resumo SHA-256 do programa não está configurado ("_cp850.str() +
               kRemoteSupportDigestSetting + ")"_cp850.str(),
           "O programa de acesso remoto não pode ser verificado;;Configure "_cp850.str() +
               std::string(kRemoteSupportDigestSetting) + ".");
    return "";
  }
  if (!rt::registry().has("DOWNLOAD")) {
    refuse(std::string("Acesso remoto: ") + address + " não baixado: o programa não tem a rotina de download"_cp850.str(),
           "Download do programa de acesso remoto não disponível."_cp850.str());
    return "";
  }
  // Any stale partial file from an earlier attempt is removed first, so an old file cannot pass as
  // a fresh download.
  std::string partial = target + ".tmp";
  os::remove(partial);
  // DOWNLOAD shows its own alert when the transfer fails.
  std::vector<rt::Value> args{rt::Value(address), rt::Value(partial)};
  // An answer that is not logical counts as a failed download.
  bool fetched = rt::registry().call("DOWNLOAD", std::span<rt::Value>(args.data(), args.size())).logicalOr(false);
  if (!fetched || !os::isRegularFile(partial)) {
    os::remove(partial);
    appendLog("Acesso remoto: o download de " + address + " não produziu o programa"_cp850.str());
    return "";
  }
  rt::Result<os::Sha256> got = os::fileSha256(partial);
  // A file whose digest cannot be computed is treated like a mismatch: it is removed and not run.
  if (!got || !os::sameDigest(*got, *expected)) {
    os::remove(partial);
    refuse(std::string("Acesso remoto: ") + address + " baixado não confere com o resumo SHA-256 configurado; não executado"_cp850.str(),
           "O programa de acesso remoto baixado;não confere com o esperado.;;Ele não será executado."_cp850.str());
    return "";
  }
  // The checked file gets the target name only after the rename. It must then be made executable,
  // or it is removed as well.
  if (!os::rename(partial, target) || !os::allowOwnerToRun(target)) {
    os::remove(partial);
    appendLog("Acesso remoto: não foi possível gravar "_cp850.str() + target);
    return "";
  }
  return os::fullPath(target);
}

}  // namespace

// Drops any "?" or "#" suffix, keeps the part after the last "/" or "\", and turns a final ".EXX"
// in any case into ".EXE". For example, "srv/dl/acesso.exx?v=2" gives "acesso.EXE".
std::string remoteSupportProgramName(const std::string& address) {
  std::string path = address;
  std::size_t query = path.find_first_of("?#");
  if (query != std::string::npos) path.erase(query);
  std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string upperName = rt::upper(name);
  if (upperName.size() >= 4 && upperName.ends_with(".EXX")) name.replace(name.size() - 4, 4, ".EXE");
  return name;
}

bool allowRemoteAccess(const std::string& addressArg) {
  RT_FRAME("HUTILCRV", "PERMITIRACESSO");
  // The search box is held by pointer so it can be closed early, and reset before the running box,
  // while the download box lives only inside the if block.
  auto searching = std::make_unique<WaitBox>("Procurando programa de acesso remoto...");
  std::string address = rt::alltrim(addressArg);
  if (address.empty()) {
    // Trailing slashes of the server setting are removed, so only kRemoteSupportPath's own text
    // follows the server.
    std::string server = rt::alltrim(cfg::readSetting(kRemoteSupportServerSetting).value_or(""));
    while (!server.empty() && server.back() == '/') server.pop_back();
    if (!server.empty()) address = server + kRemoteSupportPath;
  }
  // Without any address, the name still comes from kRemoteSupportPath, so a program already on
  // disk can be found and run.
  std::string name = remoteSupportProgramName(address.empty() ? std::string(kRemoteSupportPath) : address);
  std::string program = findProgram(name);
  if (program.empty()) {
    searching->close();
    if (address.empty()) {
      refuse("Acesso remoto: programa "_cp850.str() + name + " não encontrado e endereço de download não configurado ("_cp850.str() +
                 kRemoteSupportServerSetting + ")"_cp850.str(),
             "Programa de acesso remoto não encontrado;;Configure "_cp850.str() +
                 std::string(kRemoteSupportServerSetting) + ".");
      return false;
    }
    WaitBox downloading("Fazendo download do programa de acesso remoto...");
    // The program is saved under its bare name, which is a path relative to the current folder.
    // The full path that comes back is what gets run.
    program = downloadChecked(address, name);
    if (program.empty()) return false;
  }
  searching.reset();
  WaitBox running("Executando programa de acesso remoto...");
  // Open verb, normal window, not waited for; a failure is reported by SHELL_EXECUTE.
  int result = shellExecute(rt::Value(program), rt::Value(), rt::Value(1));
  // Values above 32 count as success, as with ShellExecute.
  return result > 32;
}

namespace {
// PERMITIRACESSO always answers nil, because allowRemoteAccess's result is dropped. An argument
// that is missing or not text becomes "", which leads to the configured server.
const rt::RoutineRegistration kRoutines{
    {"PERMITIRACESSO", [](std::span<rt::Value> a) {
       allowRemoteAccess(rt::arg(a, 0).textOr(""));
       return rt::Value();
     }},
};
}  // namespace

}  // namespace los
