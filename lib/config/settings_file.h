// The KEY=value settings store: the program's own AMPLIAR.CFG, COOKIE.SYS and COOKIE1.SYS.
//
// File format (code page 850 text):
//   - lines end with CR LF; a bare LF does not end a line, and a last line without CR LF is
//     not seen by the reader;
//   - KEY=value: the key is everything before the first "=" (blanks kept), the value
//     everything after it; keys match without regard to case over their whole length;
//   - "[NAME]" starts a section; a key asked for without a section is looked for in the
//     whole file, the first matching line wins;
//   - every other line is carried over on rewrite, except a line made of the single
//     character 26 (the old end-of-file mark), which is dropped.
//
// READMEMO reads one key, PUTMEMO rewrites the whole file with one key set or removed,
// FMEMOREAD / MEMOWRITE read and write a whole file with their retry dialogs. Every routine
// opens the file anew; nothing is cached between calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"
#include "platform/runtime/value.h"

namespace cfg {

// A key, alone (looked for in the whole file) or inside a section ({"Impressao", "PORTA"}).
struct SettingKey {
  std::string section;  // "" = no section; brackets in it are ignored
  std::string name;

  SettingKey() = default;
  SettingKey(const char* key) : name(key) {}
  SettingKey(std::string key) : name(std::move(key)) {}
  SettingKey(std::string_view key) : name(key) {}
  SettingKey(std::string sectionName, std::string key)
      : section(std::move(sectionName)), name(std::move(key)) {}
};

inline constexpr std::string_view kReadMemoDefaultFile = "cookie.sys";
inline constexpr std::string_view kPutMemoDefaultFile = "COOKIE.SYS";

// --- Pure text side (no files) -------------------------------------------------------------

// The value of `key` in a settings text as READMEMO finds it (trailing blanks removed), or
// nothing when no line matches. `key.name` is used as given (the user prefix already added).
std::optional<std::string> findSetting(std::string_view fileText, const SettingKey& key);

// The settings text after setting (or, with `erase`, removing) `key`, normalised as PUTMEMO
// writes it; nothing when the stored value already equals `value` (the file is left alone).
std::optional<std::string> putSetting(std::string_view fileText, const SettingKey& key,
                                      std::string_view value, bool erase);

// --- Files ---------------------------------------------------------------------------------

// SYSTOCFG: "X.SYS" -> "X.CFG" when that file exists beside it; otherwise the name unchanged.
std::string sysToCfg(std::string_view fileName);

// READMEMO without conversion: the stored text, or nothing when the file or key is missing.
std::optional<std::string> readSetting(const SettingKey& key, bool perUser = false,
                                       std::string_view file = kReadMemoDefaultFile);

// READMEMO: the stored value converted to the type of `dflt` (CTOX) when a default of another
// type is given; the default when the key is missing; nil without a default.
rt::Value readMemo(const SettingKey& key, bool perUser = false, const rt::Value& dflt = {},
                   std::string_view file = kReadMemoDefaultFile);

// PUTMEMO: sets or removes one key, rewriting the whole file; a value equal to the stored one
// leaves the file untouched. Always true, as the original.
bool putMemo(const SettingKey& key, bool perUser, std::string_view value,
             std::string_view file = kPutMemoDefaultFile, bool erase = false);

// FMEMOREAD: the whole file into `text`. True when read or when the file does not exist ("");
// false when the user gave up ("Abortar") after the retries.
bool fmemoRead(std::string_view file, std::string& text);

// MEMOWRITE: writes `text` as the whole file (a new file renamed over the old one, so a
// failure never leaves a truncated file). With `addLineEnd`, a non-empty text not ending in
// CR LF gets one. True when written; false when the user chose "Ignorar". "Abortar" ends the
// program through the shutdown with exit code 0 (rt::QuitRequest).
bool memoWrite(std::string_view file, std::string_view text, bool addLineEnd = false);

// How MEMOWRITE answers a failure to open, create or write `file`, for writers that change a
// file where it lies (the log writer's append): a create or write failure is added to ERRO.LOG
// at once, an open failure when the user retries; then the alert "Erro <n> ao <step> o
// arquivo;<full path>" with "Repetir", "Ignorar", "Abortar" (5 seconds; no answer is "Repetir").
// True: try again. False: give up ("Ignorar"; or a failure met while another failure is being
// logged, which asks nothing). "Abortar" ends the program (rt::QuitRequest, exit code 0).
enum class WriteStep { Open, Create, Write };
bool retryAfterFailure(WriteStep step, std::string_view file, const rt::Status& failure);

// --- Names of this station and user --------------------------------------------------------

std::string usrName();                            // USR_NAME: per-user key prefix
std::string varAmbiente(std::string_view name);   // VARAMBIENTE: environment value, "" unset
std::string nomeRede(std::string_view device = {});  // NOMEREDE: network name, "" when local
std::string netLocName(std::string_view device);  // NETLOCNAME: remote name, "" when none
std::string usuario(int form = 1);                // USUARIO: station [/ user]
std::string dirWindows(bool perUserCopy = false); // DIRWINDOWS
std::string computerName();                       // the station's network name, trimmed
std::string accountName();                        // the logged-on account name, trimmed
// The user the logs and USUARIO name: the environment's USERNAME (what Windows sets), else the
// account name (Linux sets no USERNAME).
std::string userName();

// --- Remembered input (GETMEMO / PUTMEMO without a key) ------------------------------------

// What GETMEMO and PUTMEMO need of the active form field; installed by the input forms.
class ActiveField {
 public:
  virtual ~ActiveField() = default;
  virtual std::string rememberedKey() = 0;   // routine name + variable name, upper case
  virtual std::string editText() = 0;        // the text as typed
  virtual rt::Value value() = 0;             // the field's current value (drives conversion)
  virtual void assign(const rt::Value& v) = 0;  // puts the value into the field and redraws
};
// The active field, or nullptr when no form is being edited.
using ActiveFieldProvider = std::function<ActiveField*()>;
void installActiveFieldProvider(ActiveFieldProvider provider);
ActiveField* activeField();

// GETMEMO: fills the active field from COOKIE.SYS. Always true.
bool getMemo(const SettingKey& key = {}, bool perUser = false);

}  // namespace cfg
