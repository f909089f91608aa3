// What the test servers and the proxy wrote, read the same way on every system: their
// addresses and the logs they keep in their folders.
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/tiny_proxy.h"
#include "tests/support/web_server.h"

namespace testsupport {
namespace {

std::string logOf(const std::string& folder, const char* name) {
  const std::filesystem::path log = std::filesystem::path(folder) / name;
  return std::filesystem::exists(log) ? readFile(log) : "";
}

}  // namespace

std::string WebServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string WebServer::requests() const { return logOf(root_, "requests.log"); }

std::string WebServer::proxiedRequests() const { return logOf(root_, "via.log"); }

std::string TinyProxy::log() const { return logOf(folder_, "tinyproxy.log"); }

}  // namespace testsupport
