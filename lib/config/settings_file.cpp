// The settings store's files: READMEMO, PUTMEMO, GETMEMO, FMEMOREAD, MEMOWRITE, SYSTOCFG.
#include "lib/config/settings_file.h"

#include <string>
#include <string_view>

#include "lib/config/linked_routines.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/share_mode.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace cfg {

namespace {

using rt::kCrLf;
constexpr std::string_view kErrorLog = "ERRO.LOG";
// Files of the sibling program whose writes are checked by size after writing.
constexpr std::string_view kVerifiedPathMarker = "DUXO";
constexpr std::string_view kVerifyLog = "LOGSYS.LOG";
// Dialog time-out: no answer counts as "Repetir".
constexpr double kDialogSeconds = 5;
constexpr double kReadRetrySeconds = 3;
constexpr int kReadRetries = 3;
constexpr double kDeniedRetrySeconds = 1;
constexpr int kDeniedRetries = 3;

// An existing file of that name in another case ("ampliar.cfg" for "AMPLIAR.CFG") is the one
// meant; otherwise the name as given.
std::string resolveName(std::string_view file) {
  std::string name(file);
  if (name.empty() || os::exists(name)) return name;
  std::string found = os::findIgnoringCase(name);
  return found.empty() ? name : found;
}

std::string baseName(std::string_view path) { return os::splitPath(path).fileName(); }

// A wait that a key press ends early.
void pause(double seconds) { scr::screen().inkey(seconds); }

int ask(std::string_view message, const std::vector<std::string>& buttons) {
  return scr::screen().alert(message, buttons, "", kDialogSeconds);
}

// MEMOWRITE and FMEMOREAD log their failures to ERRO.LOG through GRAVALOG, which may read and
// write with them: while a failure is being logged, a failure of that nested read or write is
// not logged again and asks nothing (it simply fails), and a failure on ERRO.LOG itself is
// never logged into ERRO.LOG. That breaks the loop when the error log cannot be written.
int g_failureLogDepth = 0;

struct FailureLogScope {
  FailureLogScope() { ++g_failureLogDepth; }
  ~FailureLogScope() { --g_failureLogDepth; }
};

void logFailure(std::string_view target, std::string_view text) {
  if (g_failureLogDepth > 0 || rt::upper(baseName(target)) == kErrorLog) return;
  FailureLogScope scope;
  detail::appendLog(kErrorLog, text);
}

std::string code(const rt::Status& s) { return std::to_string(s.osCode()); }

bool endsWithCrLf(std::string_view s) { return s.size() >= 2 && s.substr(s.size() - 2) == kCrLf; }

// The whole file through an open handle; a failed read is a failed attempt.
rt::Status readWhole(const os::File& f, std::string& text) {
  rt::Result<std::uint64_t> size = f.size();
  if (!size) return size.status();
  text.assign(static_cast<std::size_t>(*size), '\0');
  rt::Result<std::size_t> got = f.readAt(0, text.data(), text.size());
  if (!got) {
    text.clear();
    return got.status();
  }
  text.resize(*got);
  return rt::Status::ok();
}

// A name beside `target` for the new content, unique to this process and call.
std::string temporaryNameFor(const std::string& target) {
  static unsigned serial = 0;
  std::string folder;
  std::size_t cut = target.find_last_of('/');
  if (cut != std::string::npos) folder = target.substr(0, cut + 1);
  return folder + "." + baseName(target) + "." + std::to_string(os::processId()) + "." + std::to_string(++serial) +
         ".tmp";
}

// Where the new content goes. A settings file is read by every workstation, so a crash must
// never leave it cut short: the text goes to a new file beside it, which takes the old file's
// permissions and owner and is then renamed over it. Where the new file cannot take them (the
// file belongs to another user and this process may not give files away), or the folder refuses
// new files, the file is rewritten where it lies instead, under the write lock of its write-lock
// byte, so that who may write it never changes. The new file never outlives the write: it is
// removed on every way out that did not rename it (a failure, "Abortar", the input running out
// at a dialog).
class WriteTarget {
 public:
  WriteTarget() = default;
  WriteTarget(os::File file, std::string tempName) : file_(std::move(file)), tempName_(std::move(tempName)) {}
  WriteTarget(WriteTarget&& other) noexcept { *this = std::move(other); }
  WriteTarget& operator=(WriteTarget&& other) noexcept {
    if (this != &other) {
      discard();
      file_ = std::move(other.file_);
      tempName_ = std::move(other.tempName_);
      other.tempName_.clear();
    }
    return *this;
  }
  ~WriteTarget() { discard(); }

  rt::Status writeAndPlace(const std::string& path, std::string_view text) {
    if (tempName_.empty()) {
      // In place: the new text over the old, then the file cut to its length.
      if (rt::Status s = file_.writeAt(0, text.data(), text.size()); !s) return s;
      return file_.truncate(text.size());
    }
    if (rt::Status s = file_.truncate(0); !s) return s;
    if (rt::Status s = file_.writeAt(0, text.data(), text.size()); !s) return s;
    if (rt::Status s = file_.sync(); !s) return s;
    if (rt::Status s = os::rename(tempName_, path); !s) return s;
    tempName_.clear();
    return rt::Status::ok();
  }
  void close() { file_.close(); }
  void discard() {
    file_.close();
    if (!tempName_.empty()) (void)os::remove(tempName_);
    tempName_.clear();
  }

 private:
  os::File file_;
  std::string tempName_;  // "" when writing in place (or once renamed)
};

rt::Result<WriteTarget> inPlaceTarget(const std::string& path) {
  rt::Result<os::File> f = os::File::open(path, os::Access::ReadWrite);
  if (!f) return f.status();
  if (rt::Status s = f->lockWait(os::kWriteLockOffset, 1, true); !s) return s;
  return WriteTarget{std::move(*f), ""};
}

rt::Result<WriteTarget> createTarget(const std::string& path, bool targetWritable) {
  std::optional<os::Ownership> keep;
  if (targetWritable) {
    rt::Result<os::File> old = os::File::open(path, os::Access::Read);
    if (old)
      if (rt::Result<os::Ownership> o = old->ownership()) keep = *o;
  }
  std::string temp = temporaryNameFor(path);
  rt::Result<os::File> created = os::File::createNew(temp);
  if (created) {
    const bool owned = !keep || created->setOwnership(*keep);
    WriteTarget target{std::move(*created), temp};
    if (owned) return target;
    // The new file cannot be the old one's: the old one is written where it lies.
    target.discard();
    return inPlaceTarget(path);
  }
  if (targetWritable && created.status().osCode() == rt::oscode::kAccessDenied) return inPlaceTarget(path);
  return created.status();
}

// A user's "Abortar" in a file dialog ends the program through the shutdown, exit code 0.
[[noreturn]] void abortProgram() { rt::quit(0); }

ActiveFieldProvider& activeFieldProvider() {
  static ActiveFieldProvider provider;
  return provider;
}

}  // namespace

ActiveField* activeField() {
  const ActiveFieldProvider& p = activeFieldProvider();
  return p ? p() : nullptr;
}

std::string sysToCfg(std::string_view fileName) {
  std::string name(fileName);
  const os::PathParts parts = os::splitPath(name);
  if (rt::upper(parts.extension) != ".SYS") return name;
  std::string cfgName = parts.withoutExtension() + ".CFG";
  if (os::exists(cfgName)) return cfgName;
  std::string found = os::findIgnoringCase(cfgName);
  return found.empty() ? name : found;
}

std::optional<std::string> readSetting(const SettingKey& key, bool perUser, std::string_view file) {
  RT_FRAME("HBCFGCRV", "READMEMO");
  std::string path = resolveName(sysToCfg(file.empty() ? kReadMemoDefaultFile : file));
  rt::Result<os::File> f = os::openShared(path, os::Access::Read);
  if (!f) return std::nullopt;  // missing or locked: the default, without a message
  std::string text;
  if (!readWhole(*f, text)) return std::nullopt;
  SettingKey k = key;
  if (perUser) k.name = usrName() + k.name;
  return findSetting(text, k);
}

rt::Value readMemo(const SettingKey& key, bool perUser, const rt::Value& dflt, std::string_view file) {
  std::optional<std::string> found = readSetting(key, perUser, file);
  if (!found) return dflt;
  if (dflt.isNil() || dflt.isText()) return rt::Value(*found);
  std::string letter(1, dflt.typeLetter());
  if (std::optional<rt::Value> typed = detail::callIfLinked("CTOX", {rt::Value(*found), rt::Value(letter)}))
    return *typed;
  return rt::Value(*found);
}

bool fmemoRead(std::string_view file, std::string& text) {
  RT_FRAME("HBCFGCRV", "FMEMOREAD");
  text.clear();
  std::string path = resolveName(file);
  if (!os::exists(path)) return true;
  const bool quiet = g_failureLogDepth > 0;
  for (;;) {
    rt::Status failure;
    for (int attempt = 0; attempt <= (quiet ? 0 : kReadRetries); ++attempt) {
      if (attempt > 0) pause(kReadRetrySeconds);
      rt::Result<os::File> f = os::openShared(path, os::Access::Read);
      if (!f && f.status().kind() == rt::Status::Kind::NotFound) return true;  // gone meanwhile
      if (f) {
        failure = readWhole(*f, text);
        if (failure) return true;
      } else {
        failure = f.status();
      }
    }
    text.clear();
    if (quiet) return false;
    std::string message = "Erro " + code(failure) + " na leitura do arquivo " + std::string(file);
    int choice = ask("Erro!;" + message, {"Repetir", "Abortar"});
    if (choice == 2) {
      logFailure(path, message + ", abortado pelo usuario");
      return false;
    }
    logFailure(path, message + ", repetido pelo usuario");
  }
}

bool retryAfterFailure(WriteStep step, std::string_view file, const rt::Status& failure) {
  if (g_failureLogDepth > 0) return false;
  const std::string path = resolveName(file);
  const char* what = step == WriteStep::Open ? " ao abrir o arquivo;" : step == WriteStep::Create ? " ao criar o arquivo;"
                                                                                                  : " ao gravar o arquivo;";
  std::string message = "Erro " + code(failure) + what + os::fullPath(path);
  if (step != WriteStep::Open) logFailure(path, message);
  int choice = ask(message, {"Repetir", "Ignorar", "Abortar"});
  if (choice == 2) return false;
  if (choice == 3) abortProgram();
  if (step == WriteStep::Open) logFailure(path, message);
  return true;
}

bool memoWrite(std::string_view file, std::string_view textIn, bool addLineEnd) {
  RT_FRAME("HBCFGCRV", "MEMOWRITE");
  std::string text(textIn);
  if (addLineEnd && !text.empty() && !endsWithCrLf(text)) text += kCrLf;
  const std::string path = resolveName(file);

  // May the existing file be written? (Another program may hold it exclusively.)
  bool targetWritable = false;
  for (;;) {
    rt::Result<os::File> probe = os::openShared(path, os::Access::ReadWrite);
    if (probe) {
      targetWritable = true;
      break;
    }
    if (probe.status().osCode() == rt::oscode::kFileNotFound) break;
    if (!retryAfterFailure(WriteStep::Open, path, probe.status())) return false;
  }

  // Create the new file; access denied is retried after a second, three times.
  WriteTarget target;
  for (;;) {
    rt::Result<WriteTarget> created = createTarget(path, targetWritable);
    for (int retry = 0; !created && created.status().osCode() == rt::oscode::kAccessDenied && retry < kDeniedRetries;
         ++retry) {
      pause(kDeniedRetrySeconds);
      created = createTarget(path, targetWritable);
    }
    if (created) {
      target = std::move(*created);
      break;
    }
    if (!retryAfterFailure(WriteStep::Create, path, created.status())) return false;
  }

  // Write the whole text; every new attempt starts again from the beginning of the file.
  for (;;) {
    rt::Status written = target.writeAndPlace(path, text);
    for (int retry = 0; !written && written.osCode() == rt::oscode::kAccessDenied && retry < kDeniedRetries;
         ++retry) {
      pause(kDeniedRetrySeconds);
      written = target.writeAndPlace(path, text);
    }
    if (written) break;
    if (!retryAfterFailure(WriteStep::Write, path, written)) return false;
  }
  target.close();
  return true;
}

bool putMemo(const SettingKey& key, bool perUser, std::string_view value, std::string_view file, bool erase) {
  RT_FRAME("HBCFGCRV", "PUTMEMO");
  const std::string name = resolveName(sysToCfg(file.empty() ? kPutMemoDefaultFile : file));
  std::string old;
  if (!fmemoRead(name, old)) {
    detail::appendLog(kErrorLog, "Erro na leitura do arquivo " + name);
    return true;
  }
  SettingKey k = key;
  if (perUser) k.name = usrName() + k.name;
  std::optional<std::string> text = putSetting(old, k, value, erase);
  if (!text) return true;  // the stored value is already this one: the file is left alone
  bool written = memoWrite(name, *text);
  if (os::fullPath(name).find(kVerifiedPathMarker) != std::string::npos) {
    // A write the user did not give up on is repeated while the size on disk disagrees.
    while (written) {
      rt::Result<std::uint64_t> size = os::fileSize(name);
      if (size && *size == text->size()) break;
      detail::appendLog(kVerifyLog, "Gravacao com erro");
      written = memoWrite(name, *text);
    }
  }
  return true;
}

void installActiveFieldProvider(ActiveFieldProvider provider) { activeFieldProvider() = std::move(provider); }

bool getMemo(const SettingKey& key, bool perUser) {
  RT_FRAME("HBCFGCRV", "GETMEMO");
  ActiveField* field = activeField();
  if (field == nullptr) return true;
  SettingKey k = key;
  if (k.name.empty()) k.name = field->rememberedKey();
  rt::Value current = field->value();
  std::optional<std::string> found = readSetting(k, perUser, kPutMemoDefaultFile);
  if (!found) return true;
  rt::Value v = readMemo(k, perUser, current, kPutMemoDefaultFile);
  if (current.isText()) v = rt::Value(rt::padRight(v.textOr(*found), current.text().size()));
  field->assign(v);
  return true;
}

// ---- Names of this station and user --------------------------------------------------------

std::string computerName() { return rt::alltrim(os::hostName()); }

std::string accountName() { return rt::alltrim(os::loginName()); }

std::string userName() {
  std::string user = rt::alltrim(varAmbiente("USERNAME"));
  return user.empty() ? accountName() : user;
}

std::string varAmbiente(std::string_view name) { return os::environment(name).value_or(""); }

std::string usrName() {
  rt::Variables& vars = rt::variables();
  if (std::optional<rt::Value> byAccount = vars.getIf("USERNAMEACCOUNT", 'L'); byAccount && byAccount->logical())
    return accountName();
  if (std::optional<rt::Value> envName = vars.getIf("USERNAME", 'C')) {
    std::string v = varAmbiente(envName->text());
    if (!v.empty()) return v;
  }
  return computerName();
}

std::string netLocName(std::string_view device) { return os::remoteDeviceName(rt::upper(rt::alltrim(device))); }

std::string nomeRede(std::string_view deviceIn) {
  std::string device = rt::upper(rt::alltrim(deviceIn));
  // This host has no current drive letter: the default device is the local working folder.
  if (device.empty()) return {};
  if (device.find("LPT") != std::string::npos && device.back() != ':') device += ':';
  return os::remoteDeviceName(device);
}

std::string usuario(int form) {
  std::string out = computerName();
  std::string user = userName();
  if (form == 2) {
    if (std::optional<rt::Value> log = rt::variables().getIf("CUSERLOG", 'C')) {
      std::string l = rt::alltrim(log->text());
      if (!l.empty()) out += "/" + l;
    }
    if (!user.empty()) out += "/" + user;
  } else if (form == 3) {
    if (!user.empty()) out += "/" + user;
  }
  return out;
}

std::string dirWindows(bool perUserCopy) {
  if (perUserCopy) return varAmbiente("LOCALAPPDATA") + "\\VirtualStore" + "\\Windows";
  for (const char* name : {"WINDIR", "WINBOOTDIR", "SYSTEMROOT"}) {
    std::string v = varAmbiente(name);
    if (!v.empty()) return v;
  }
  return {};
}

}  // namespace cfg
