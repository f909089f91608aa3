// What the two HTTP clients (http_client_posix.cpp on libcurl, http_client_win32.cpp on WinHTTP)
// share with http_client.cpp, which holds the parts written once: the reading of web
// addresses and getToFile's file beside the target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/files.h"
#include "platform/os/http_client.h"
#include "platform/runtime/status.h"

namespace os::http::detail {

// An http or https address taken apart:
//   scheme "://" [userinfo "@"] host [":" port] [path] ["?" query] ["#" fragment]
// No blank or control character anywhere; the host is a name, an IPv4 number or "[IPv6]".
struct WebAddress {
  bool secure = false;    // https
  std::string host;       // as written, without the brackets of an IPv6 address
  std::string authority;  // host and port as written ("127.0.0.1:8080", "[::1]")
  int port = 0;           // the one written, else 80 or 443
  std::string path;       // from the first "/" up to "?" or "#"; "" when none was written
  std::string query;      // after "?", without it
};
std::optional<WebAddress> parseWebAddress(std::string_view url);

// Where getToFile's body goes: written front to back; the first failed write is kept.
struct FileSink {
  File file;
  std::uint64_t written = 0;
  rt::Status failure;
};

// One GET with the system's client. With a sink, the body goes to its file (and the reply's
// body stays empty); without one, to Reply::body unless the request discards it.
Reply perform(const Request& request, FileSink* sink);

// The reply of a download whose file could not be made, written or placed: the client's
// write error, its text followed by ": " and the reason.
Reply writeFailure(const rt::Status& status);

}  // namespace os::http::detail
