// The HTTP client of the web routines (libcurl on Linux, WinHTTP on Windows): one synchronous
// GET at a time.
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
  bool discardBody = false;     // the body is read and dropped (the caller wants the status only)
};

struct Reply {
  // Whether a complete reply came back (any status); false when the transfer failed.
  bool completed = false;
  long status = 0;          // HTTP status of the last reply; 0 when none was read
  std::string statusText;   // the reason phrase of that reply ("Not Found")
  std::string body;
  int errorCode = 0;        // the client's error number (0 = none)
  std::string errorText;    // the client's error message ("" = none)
  bool saved = false;       // getToFile: the body is now the target file
  bool targetFailed = false;  // getToFile: the target could not be made or written
};

// One GET. Never throws for network or protocol failures: they come back in the reply.
Reply get(const Request& request);

// One GET whose body goes to the file `target` (a host path) as it arrives, never whole in
// memory: it is written to a new file beside the target (".<name>.<process>.<n>.part", which
// takes an existing target's permissions) and renamed over the target only when the transfer
// completed with status 200 and the bytes are on disk; on any other outcome (another status, a
// cut transfer, a stall, a refused write, a full disk) that file is removed and the target is
// left as it was. A write failure ends the transfer: errorCode is the client's write error and
// errorText names the file and the reason. Reply::body stays empty.
// While it is written the new file's byte at kPartialClaimOffset is locked, so that a later
// download of the same target removes only the new files of runs that ended in the middle of
// their transfer (killed, or the machine stopped), whichever workstation they ran on.
Reply getToFile(const Request& request, const std::string& target);
inline constexpr std::uint64_t kPartialClaimOffset = std::uint64_t{1} << 62;

// Whether the failure is one of reaching the server (or the proxy) at all: nothing connected
// (libcurl's COULDNT_CONNECT and COULDNT_RESOLVE_*; ERROR_WINHTTP_CANNOT_CONNECT and
// ERROR_WINHTTP_NAME_NOT_RESOLVED on Windows).
bool isConnectionFailure(int errorCode);

// Whether the text parses as an http or https address with a host.
bool isWebAddress(std::string_view url);

// The last "/"-separated part of the address's path ("" when the address does not parse).
std::string addressFileName(std::string_view url);

// The system's proxy for the address: on Linux the standard environment variables
// (https_proxy / HTTPS_PROXY for https addresses, http_proxy / HTTP_PROXY, then all_proxy /
// ALL_PROXY), unless no_proxy / NO_PROXY names the host; credentials written in the variable
// are taken too. On Windows the user's Internet settings in the registry (ProxyEnable,
// ProxyServer, ProxyOverride; see http_client_win32.cpp), which hold no credentials. Nothing
// when none applies or the value has no host and port. An empty address asks whether a proxy
// is set for http at all.
std::optional<Proxy> systemProxy(std::string_view url);

}  // namespace os::http
