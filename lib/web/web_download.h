// Files and web-service replies fetched over HTTP (modules HBTAXA, wsfunc and proxy): DOWNLOAD
// with its progress bar DOWN_PROGRESS, GETINFOWEB, DOWNLOADFILE, IEDOWNLOAD, UTILIZAPROXY.
//
// Every request goes through the platform's HTTP client (platform/os/http_client.h): http and
// https only, certificates always checked, redirects bounded. Where the system on Windows asks
// the XML-HTTP object or Internet Explorer, the same client serves; IEDOWNLOAD gives the page's
// HTML as the server sent it.
//
// Proxy (PROXY.CFG in the current folder, key "PROXY"): "1" the host, port and user stored
// there; "2" none; "3" (also when absent) the system's proxy, which on Linux is the standard
// proxy environment variables. DOWNLOAD always goes direct.
//
// Time-outs: 30 seconds to connect, and a transfer that receives nothing for 60 seconds is
// given up; the run-time variable _WEBTIMEOUT (a number of seconds) changes both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/http_client.h"
#include "platform/runtime/value.h"

namespace web {

inline constexpr std::string_view kProxySettingsFile = "PROXY.CFG";

// The proxy a request to `address` goes through, as a freshly initialised proxy settings
// object gives it: nothing for a direct request.
std::optional<os::http::Proxy> requestProxy(std::string_view address,
                                            std::string_view settingsFile = kProxySettingsFile);

// UTILIZAPROXY: whether requests go through a proxy.
bool useProxy(std::string_view settingsFile = kProxySettingsFile);

// DOWNLOAD: fetches `address` into `target` (chosen here when empty: the address's last part
// when it is a short file name, else a new "TMnnnnn.tmp" in the TEMP folder; the chosen name is
// handed back). A reply other than 200 or no connection gives false and, with `showFailures`,
// the alert "Erro <code> !;...".
bool download(std::string_view address, std::string& target, bool showFailures = true);

// DOWN_PROGRESS: the bar of the download under way (bytes received of the announced length,
// the target name as its message). Always true.
bool downloadProgress(long long received);

// GETINFOWEB: the web result {"nStatus", "cStatus", "xResposta"}; never raises.
rt::Value getInfoWeb(std::string_view address, bool alertOnFailure = false);

// DOWNLOADFILE: GETINFOWEB, then the body written to the target (default: the address's file
// name). The target name; "" when it could not be written; `target` as given when the status
// was not 200.
rt::Value downloadFile(std::string_view address, const rt::Value& target, bool write = true,
                       bool alertOnFailure = true);

// IEDOWNLOAD: the page's HTML, or "" (the failure logged to erro.log and, when asked, shown).
std::string pageHtml(std::string_view address, bool alertOnFailure = true);

}  // namespace web
