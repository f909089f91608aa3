// The proxy settings (module proxy): the file PROXY.CFG in the current folder and the
// enciphered proxy password.
//
// PROXY.CFG, KEY=value lines of the settings store (lib/config/settings_file.h), keys not
// prefixed with the user's name:
//   PROXY           "1" the proxy given here, "2" none, "3" (also when absent) the system's:
//                   on Linux the standard proxy environment variables (http_proxy,
//                   https_proxy, all_proxy, no_proxy; see platform/os/http_client.h)
//   PROXY_IP        host
//   PROXY_PORTA     port
//   PROXY_USUARIO   user
//   PROXY_SENHA     the password sealed with AES-256-GCM under the installation's proxy key
//                   (platform/os/sealed_text.h); never the password itself
//
// The proxy key is an installation setting, never part of the program: in the settings file
// READMEMO reads by default (cookie.sys, or the program's .CFG), either
//   ARQUIVO_CHAVE_PROXY=<path of a file whose first line is the key>   (taken first), or
//   CHAVE_PROXY=<the key>
// of at least 7 characters. A key file keeps the key out of the data folder, readable only by
// those who should. Without a key a password can be neither stored nor read: the settings say
// why, the password stays empty, and nothing is written in its place.
//
// A stored password that does not open (another key, a damaged or foreign value, a file of the
// earlier cipher) leaves the password empty: the reason goes to ERRO.LOG, and the dialog shows
// it. Neither the password nor any part of it is ever logged or shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/http_client.h"
#include "platform/runtime/status.h"

namespace web {

inline constexpr std::string_view kProxySettingsFile = "PROXY.CFG";
inline constexpr const char* kProxyKeySetting = "CHAVE_PROXY";
inline constexpr const char* kProxyKeyFileSetting = "ARQUIVO_CHAVE_PROXY";
inline constexpr std::size_t kMinProxyKeyLength = 7;

// What a proxy settings object (tCfgProxy) holds.
struct ProxySettings {
  bool use = false;                                    // UsarProxy
  std::string host;                                    // IP
  std::string port;                                    // PORTA
  std::string user;                                    // USUARIO
  std::string password;                                // SENHA, in memory only
  std::string file = std::string(kProxySettingsFile);  // ARQUIVO
  // Why the stored password could not be read ("" when it could, or none is stored).
  std::string passwordProblem;
};

// The mode stored in the file: "1", "2" or "3" (absent or blank: "3").
std::string proxyMode(std::string_view file = kProxySettingsFile);

// Init: the settings as the file gives them (see the header). Mode "1" deciphers the password;
// mode "3" takes the system's proxy.
ProxySettings loadProxySettings(std::string_view file = kProxySettingsFile);

// GetProxySO: the system's proxy host and port into `settings` when both are known; true then.
bool takeSystemProxy(ProxySettings& settings);

// The installation's proxy key, or why there is none (a text for the user, in code page 850).
struct ProxyKey {
  std::optional<std::string> key;
  std::string problem;
};
ProxyKey proxyKey();

// PROXY_SENHA's stored form of a password ("" for an empty password), or why it cannot be made.
// `problem` is "" on success.
struct SealedPassword {
  std::string stored;
  std::string problem;
};
SealedPassword sealProxyPassword(std::string_view password);

// The password a stored PROXY_SENHA holds ("" for ""), or why it cannot be read.
struct OpenedPassword {
  std::string password;
  std::string problem;
};
OpenedPassword openProxyPassword(std::string_view stored, std::string_view file = kProxySettingsFile);

// The proxy a request to `address` goes through, as a freshly initialised settings object gives
// it: nothing for a direct request. Mode "3" honours no_proxy for the address and the
// credentials written in the variable.
std::optional<os::http::Proxy> requestProxy(std::string_view address,
                                            std::string_view settingsFile = kProxySettingsFile);

// UTILIZAPROXY: whether requests go through a proxy.
bool useProxy(std::string_view settingsFile = kProxySettingsFile);

}  // namespace web
