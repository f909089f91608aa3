/*
 * Reads the proxy mode and settings from a settings file and seals or opens the stored password
 * under the installation's proxy key. proxyKey finds the key, either in a key file, which takes
 * precedence, or in a setting, and checks its length. sealProxyPassword and openProxyPassword both
 * call proxyKey and bind the sealed text to the PROXY_SENHA purpose. loadProxySettings joins these
 * per mode: mode "1" reads the fields and opens the password, and mode "3" asks the system through
 * takeSystemProxy. requestProxy and useProxy check the mode first, so mode "3" never reads the
 * file's fields.
 */
#include "lib/web/proxy_settings.h"

#include "lib/config/settings_file.h"
#include "lib/files/maintenance_log.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/sealed_text.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/text.h"

namespace web {
namespace {

// The sealed password is bound to its setting: a value copied from another key does not open.
constexpr std::string_view kPasswordPurpose = "PROXY_SENHA";
// A key file longer than this is refused as a whole, not truncated.
constexpr std::size_t kMaxKeyFileSize = 4096;

// An absent setting reads as "", and blanks around a value are dropped.
std::string setting(const char* key, std::string_view file) {
  return rt::alltrim(cfg::readSetting(key, false, file).value_or(""));
}

// The first line of a small file, trailing blanks and line end removed; nullopt when it cannot
// be read or is not small.
std::optional<std::string> firstLineOf(const std::string& path) {
  rt::Result<os::File> f = os::File::open(os::findCase(path), os::Access::Read);
  if (!f) return std::nullopt;
  // The buffer is one byte over the limit, so a read that fills it marks the file as too large; a
  // 4097-byte read is refused.
  std::string text(kMaxKeyFileSize + 1, '\0');
  rt::Result<std::size_t> got = f->readAt(0, text.data(), text.size());
  if (!got || *got > kMaxKeyFileSize) return std::nullopt;
  text.resize(*got);
  // Without a line end, npos makes substr keep the whole text.
  text = text.substr(0, text.find_first_of("\r\n"));
  return rt::alltrim(text);
}

}  // namespace

// Only a blank or absent value is replaced; any other text, known or not, is returned as it is.
std::string proxyMode(std::string_view file) {
  const std::string mode = setting("PROXY", file);
  return mode.empty() ? "3" : mode;
}

ProxyKey proxyKey() {
  ProxyKey found;
  // A key file that is named but cannot be read ends the search here; CHAVE_PROXY is not consulted
  // as a fallback.
  const std::string keyFile = rt::alltrim(cfg::readSetting(kProxyKeyFileSetting).value_or(""));
  if (!keyFile.empty()) {
    std::optional<std::string> line = firstLineOf(keyFile);
    if (!line) {
      found.problem =
          "O arquivo da chave da senha do proxy ("_cp850.str() + keyFile + ") não pôde ser lido"_cp850.str();
      return found;
    }
    found.key = std::move(line);
  } else if (std::optional<std::string> key = cfg::readSetting(kProxyKeySetting)) {
    found.key = rt::alltrim(*key);
  }
  // A key file whose first line is blank counts as no key at all.
  if (!found.key || found.key->empty()) {
    found.key.reset();
    found.problem = "A chave da senha do proxy não está configurada ("_cp850.str() + kProxyKeyFileSetting +
                    " ou " + kProxyKeySetting + ")";
  } else if (found.key->size() < kMinProxyKeyLength) {
    found.key.reset();
    found.problem = "A chave da senha do proxy tem menos de 7 caracteres"_cp850.str();
  }
  return found;
}

SealedPassword sealProxyPassword(std::string_view password) {
  SealedPassword out;
  // An empty password is stored as "" with no problem, and no key is needed.
  if (password.empty()) return out;
  ProxyKey key = proxyKey();
  if (!key.key) {
    out.problem = key.problem;
    return out;
  }
  rt::Result<std::string> sealed = os::sealText(*key.key, kPasswordPurpose, password);
  if (!sealed) {
    out.problem = "A senha do proxy não pôde ser cifrada ("_cp850.str() + sealed.status().message() + ")";
    return out;
  }
  out.stored = std::move(*sealed);
  return out;
}

OpenedPassword openProxyPassword(std::string_view stored, std::string_view file) {
  OpenedPassword out;
  // An empty stored value gives an empty password and no problem, even without a key.
  if (stored.empty()) return out;
  ProxyKey key = proxyKey();
  if (!key.key) {
    out.problem = key.problem + "; a senha gravada em "_cp850.str() + std::string(file) +
                  " não pode ser lida"_cp850.str();
    return out;
  }
  rt::Result<std::string> opened = os::openSealedText(*key.key, kPasswordPurpose, stored);
  if (opened) {
    out.password = std::move(*opened);
  } else if (opened.status().kind() == rt::Status::Kind::Corruption) {
    out.problem =
        "A senha do proxy gravada em "_cp850.str() + std::string(file) +
        " não abre com a chave configurada (outra chave, ou o arquivo foi alterado); informe a senha de novo"_cp850
            .str();
  } else {
    out.problem = "A senha do proxy gravada em "_cp850.str() + std::string(file) +
                  " não está no formato cifrado desta versão; informe a senha de novo"_cp850.str();
  }
  return out;
}

bool takeSystemProxy(ProxySettings& settings) {
  RT_FRAME("PROXY", "GETPROXYSO");
  std::optional<os::http::Proxy> system = os::http::systemProxy("");
  // Both host and port are needed; otherwise settings is left untouched.
  if (!system || system->host.empty() || system->port.empty()) return false;
  settings.host = system->host;
  settings.port = system->port;
  return true;
}

ProxySettings loadProxySettings(std::string_view file) {
  RT_FRAME("PROXY", "INIT");
  ProxySettings settings;
  settings.file = file.empty() ? std::string(kProxySettingsFile) : std::string(file);
  const std::string mode = proxyMode(settings.file);
  // Modes other than "2" start as in use, unknown ones included; mode "3" then replaces this with
  // whether the system gives a proxy.
  settings.use = mode != "2";
  if (mode == "1") {
    settings.host = setting("PROXY_IP", settings.file);
    settings.port = setting("PROXY_PORTA", settings.file);
    settings.user = setting("PROXY_USUARIO", settings.file);
    OpenedPassword password = openProxyPassword(setting("PROXY_SENHA", settings.file), settings.file);
    settings.password = std::move(password.password);
    settings.passwordProblem = std::move(password.problem);
    // Only the reason is logged, never the password.
    if (!settings.passwordProblem.empty()) files::writeLog("ERRO.LOG", rt::Value(settings.passwordProblem));
  } else if (mode == "3") {
    settings.use = takeSystemProxy(settings);
  }
  return settings;
}

std::optional<os::http::Proxy> requestProxy(std::string_view address, std::string_view settingsFile) {
  const std::string mode = proxyMode(settingsFile);
  // The address is passed so that the system's exclusions can apply to it; the other modes read
  // the file again.
  if (mode == "3") return os::http::systemProxy(address);
  ProxySettings settings = loadProxySettings(settingsFile);
  if (!settings.use || settings.host.empty()) return std::nullopt;
  return os::http::Proxy{settings.host, settings.port, settings.user, settings.password};
}

bool useProxy(std::string_view settingsFile) {
  RT_FRAME("PROXY", "UTILIZAPROXY");
  const std::string mode = proxyMode(settingsFile);
  if (mode == "3") {
    ProxySettings settings;
    // A throwaway settings object, used only to learn whether a system proxy exists.
    return takeSystemProxy(settings);
  }
  // Mode "1" and any unknown mode both count as using a proxy.
  return mode != "2";
}

}  // namespace web
