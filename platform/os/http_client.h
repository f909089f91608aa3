// The HTTP client of the web routines (libcurl): one synchronous GET at a time.
//
// Always: only http and https addresses (also after a redirect), redirects followed up to
// kMaxRedirects, TLS checked against the system's certificate store (peer and host name, never
// switched off), a connect time-out and a stall time-out (no byte for `stallSeconds` ends the
// transfer; a long download that keeps moving is never cut). The proxy is whatever the request
// says: none, or host/port with optional user and password. The environment's proxy variables
// are read only through systemProxy(), never behind the caller's back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace os::http {

inline constexpr long kMaxRedirects = 10;

struct Proxy {
  std::string host;
  std::string port;
  std::string user;      // "" = no credentials
  std::string password;  // kept in memory only; never logged
};

// Bytes received so far and the reply's announced length (0 when unknown). Returning false
// stops the transfer (reported as an aborted transfer).
using ProgressCallback = std::function<bool(std::uint64_t received, std::uint64_t total)>;

struct Request {
  std::string url;
  std::optional<Proxy> proxy;   // none = a direct connection
  long connectSeconds = 30;
  long stallSeconds = 60;
  ProgressCallback progress;
};

struct Reply {
  // Whether a complete reply came back (any status); false when the transfer failed.
  bool completed = false;
  long status = 0;          // HTTP status of the last reply; 0 when none was read
  std::string statusText;   // the reason phrase of that reply ("Not Found")
  std::string body;
  int errorCode = 0;        // the client's error number (0 = none)
  std::string errorText;    // the client's error message ("" = none)
};

// One GET. Never throws for network or protocol failures: they come back in the reply.
Reply get(const Request& request);

// Whether the text parses as an http or https address with a host.
bool isWebAddress(std::string_view url);

// The last "/"-separated part of the address's path ("" when the address does not parse).
std::string addressFileName(std::string_view url);

// The system's proxy for the address: on Linux the standard environment variables
// (https_proxy / HTTPS_PROXY for https addresses, http_proxy / HTTP_PROXY, then all_proxy /
// ALL_PROXY), unless no_proxy / NO_PROXY names the host. Nothing when none applies or the
// value has no host and port. Credentials written in the variable are taken too. An empty
// address asks whether a proxy is set for http at all.
std::optional<Proxy> systemProxy(std::string_view url);

}  // namespace os::http
