// Device connections kept for the life of the process (this host has nothing to redirect).
#include "platform/os/device_connections.h"

#include <map>
#include <mutex>

#include "platform/os/system_info.h"
#include "platform/runtime/text.h"

namespace os {

namespace {

// Guards every access to the connection table, and each function below holds it for the whole
// lookup or change.
std::mutex connectionsMutex;
// The table is allocated once and never freed, so a call made while other statics are being
// destroyed still finds it. Keys are deviceKey results and values are trimmed remote names.
std::map<std::string, std::string>& connections() {
  static auto* table = new std::map<std::string, std::string>();  // outlives every static user
  return *table;
}

// "lpt2:" and "LPT2" are the same device.
std::string deviceKey(std::string_view device) {
  std::string key = rt::upper(rt::alltrim(device));
  // Only one trailing colon is dropped: " lpt2: " becomes "LPT2". A device named just ":" gives an
  // empty key, which connectDevice rejects.
  if (!key.empty() && key.back() == ':') key.pop_back();
  return key;
}

bool isSlash(char c) { return c == '\\' || c == '/'; }

// Computer and share of "\\computer\share[\...]"; false when the name has not that form.
bool splitUnc(std::string_view remote, std::string& computer, std::string& share) {
  if (remote.size() < 2 || !isSlash(remote[0]) || !isSlash(remote[1])) return false;
  // Either slash kind separates the parts. "\\CAIXA01\EPSON\x" gives computer "CAIXA01" and share
  // "EPSON", and anything after the share is ignored.
  std::size_t i = 2, start = i;
  while (i < remote.size() && !isSlash(remote[i])) ++i;
  computer = std::string(remote.substr(start, i - start));
  // With no slash after the computer ("\\CAIXA01") there is no share, so the name is refused.
  if (i >= remote.size()) return false;
  start = ++i;
  while (i < remote.size() && !isSlash(remote[i])) ++i;
  share = std::string(remote.substr(start, i - start));
  return !computer.empty() && !share.empty();
}

}  // namespace

rt::Status connectDevice(std::string_view device, std::string_view remoteName) {
  std::string key = deviceKey(device);
  std::string remote = rt::alltrim(remoteName);
  std::string computer, share;
  // A bad device or remote name fails before the lock is taken, leaving the table unchanged.
  if (key.empty() || !splitUnc(remote, computer, share))
    return rt::Status::error(rt::Status::Kind::InvalidArgument, kBadNetName,
                             "not a network name: " + remote);
  std::lock_guard<std::mutex> lock(connectionsMutex);
  // Connecting an already connected device replaces its remote name.
  connections()[key] = remote;
  return rt::Status::ok();
}

rt::Status cancelDeviceConnection(std::string_view device) {
  std::lock_guard<std::mutex> lock(connectionsMutex);
  // Erasing an absent key does nothing, so cancelling a local device still succeeds.
  connections().erase(deviceKey(device));
  return rt::Status::ok();
}

std::string remoteDeviceName(std::string_view device) {
  std::lock_guard<std::mutex> lock(connectionsMutex);
  auto it = connections().find(deviceKey(device));
  return it == connections().end() ? std::string() : it->second;
}

std::string connectedShare(std::string_view device) {
  std::string computer, share;
  // A stored name already passed splitUnc in connectDevice. A local device's "" fails it, so its
  // share is "".
  return splitUnc(remoteDeviceName(device), computer, share) ? share : std::string();
}

}  // namespace os
