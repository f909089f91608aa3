// Files and web-service replies fetched over HTTP (modules HBTAXA, wsfunc and proxy): DOWNLOAD
// with its progress bar DOWN_PROGRESS, GETINFOWEB, DOWNLOADFILE, IEDOWNLOAD, UTILIZAPROXY.
//
// Every request goes through the platform's HTTP client (platform/os/http_client.h): http and
// https only, certificates always checked, redirects bounded. Where the system on Windows asks
// the XML-HTTP object or Internet Explorer, the same client serves; IEDOWNLOAD gives the page's
// HTML as the server sent it.
//
// Proxy: GETINFOWEB and DOWNLOADFILE go the way PROXY.CFG says (lib/web/proxy_settings.h);
// DOWNLOAD always goes direct.
//
// DOWNLOAD and DOWNLOADFILE write the body to disk as it arrives, never whole in memory: into a
// new file beside the target that takes the target's name only once the whole reply (status
// 200) is on disk. A failed, cut or stalled transfer leaves the target as it was and no partial
// file behind.
//
// Time-outs: 30 seconds to connect, and a transfer that receives nothing for 60 seconds is
// given up; the run-time variable _WEBTIMEOUT (a number of seconds) changes both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/web/proxy_settings.h"
#include "platform/runtime/value.h"

namespace web {

// DOWNLOAD: fetches `address` into `target` (chosen here when empty: the address's last part
// when it is a short file name, else a new "TMnnnnn.tmp" in the TEMP folder; the chosen name is
// handed back). A reply other than 200, no connection, or a target that cannot be written
// gives false and, with `showFailures`, the alert "Erro <code> !;...".
bool download(std::string_view address, std::string& target, bool showFailures = true);

// DOWN_PROGRESS: the bar of the download under way (bytes received of the announced length,
// the target name as its message). Always true.
bool downloadProgress(long long received);

// GETINFOWEB: the web result {"nStatus", "cStatus", "xResposta"}; never raises.
rt::Value getInfoWeb(std::string_view address, bool alertOnFailure = false);

// DOWNLOADFILE: the request of GETINFOWEB (its proxy, error log and alert), with the body
// written to the target (default: the address's file name). The target name; "" when it could
// not be written (the reason in ERRO.LOG and, when alerts are asked, on screen); `target` as
// given when the status was not 200.
rt::Value downloadFile(std::string_view address, const rt::Value& target, bool write = true,
                       bool alertOnFailure = true);

// IEDOWNLOAD: the page's HTML, or "" (the failure logged to erro.log and, when asked, shown).
std::string pageHtml(std::string_view address, bool alertOnFailure = true);

}  // namespace web
