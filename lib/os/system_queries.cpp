// WINVER, NUMFILES, INFOREDE, ENVPARAM, REMOTO.
#include "lib/os/system_queries.h"

#include <span>

#include "lib/config/settings_file.h"
#include "lib/files/temp_names.h"
#include "platform/os/host_system.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

std::string windowsVersion(bool /*recogniseVista*/) {
  RT_FRAME("DUZAZERO", "WINVER");
  // The answer is "" whatever the flag says.
  return "";
}

long openFilesSetting() {
  RT_FRAME("DUZAZERO", "NUMFILES");
  // The posix test pins this value to the RLIMIT_NOFILE soft limit.
  return os::openFileLimit();
}

std::string networkInfo(bool station, bool user, bool domain) {
  RT_FRAME("HBCFGCRV", "INFOREDE");
  std::string text;
  // Each part is trimmed, and a "/" goes in only once something is already there.
  auto add = [&](const std::string& part) {
    if (!text.empty()) text += "/";
    text += rt::alltrim(part);
  };
  // The parts always come in the order domain, station, user, whatever the argument order. All
  // three on gives, for example, "dom/host/maria". An empty domain falls back to the computer
  // name.
  if (domain) {
    std::string name = os::networkDomain();
    add(name.empty() ? cfg::computerName() : name);
  }
  if (station) add(cfg::computerName());
  if (user) add(cfg::accountName());
  return text;
}

std::string environmentValue(std::string_view name) {
  RT_FRAME("DUZAZERO", "ENVPARAM");
  return os::environment(name).value_or("");
}

std::string remotePageName() {
  RT_FRAME("DUZAZERO", "REMOTO");
  // Only a name is made; the test finds no file of that name in the current folder.
  return files::tempName("HOST") + ".HTM";
}

namespace {

rt::Value numberOf(long n) { return rt::Value(n); }

const rt::RoutineRegistration kRoutines{
    {"WINVER",
     [](std::span<rt::Value> a) { return rt::Value(windowsVersion(rt::arg(a, 0).logicalOr(false))); }},
    {"NUMFILES", [](std::span<rt::Value>) { return numberOf(openFilesSetting()); }},
    {"INFOREDE",
     [](std::span<rt::Value> a) {
       // Station and user default to on, and domain defaults to off.
       return rt::Value(networkInfo(rt::arg(a, 0).logicalOr(true), rt::arg(a, 1).logicalOr(true),
                                    rt::arg(a, 2).logicalOr(false)));
     }},
    {"ENVPARAM",
     [](std::span<rt::Value> a) { return rt::Value(environmentValue(rt::arg(a, 0).textOr(""))); }},
    {"REMOTO", [](std::span<rt::Value>) { return rt::Value(remotePageName()); }},
};

}  // namespace

}  // namespace los
