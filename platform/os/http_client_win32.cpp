// The HTTP transfers on WinHTTP, and the system's proxy from the user's Internet settings in
// the registry.
//
// Redirects are followed here, not by WinHTTP, so that each hop is checked as the first
// address is (http or https only) and counted against kMaxRedirects. TLS is WinHTTP's with
// every check on (no SECURITY_FLAG_IGNORE_* is ever set): a certificate that is not trusted,
// expired or for another name fails the send with ERROR_WINHTTP_SECURE_FAILURE (Wine's WinHTTP
// fails it with ERROR_WINHTTP_SECURE_CHANNEL_ERROR).
//
// errorCode is the Windows error number of the failure: the ERROR_WINHTTP_* numbers (12001 and
// up), and ERROR_WRITE_FAULT when the download's file could not be written.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/http_client.h"
#include "platform/os/http_transfer.h"
#include "platform/os/win32_text.h"

namespace os::http {
namespace {

using detail::FileSink;
using detail::WebAddress;

// Closes a WinHTTP handle when it goes out of scope.
class Internet {
 public:
  explicit Internet(HINTERNET h = nullptr) : h_(h) {}
  ~Internet() {
    if (h_) ::WinHttpCloseHandle(h_);
  }
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// The texts of the failures this client reports. Windows keeps WinHTTP's texts in winhttp.dll's
// message table, which not every system has; these are always there.
std::string errorText(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "Timeout was reached (no data within the time allowed)";
    case ERROR_WINHTTP_INVALID_URL:
      return "URL using bad/illegal format or missing URL";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "Redirect to an address that is not http or https";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "Could not resolve host name";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "Could not connect to server";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "Connection closed before the whole reply arrived";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return "Transfer stopped";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "Too many redirects";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "The server's certificate could not be verified (not trusted, expired or for another name)";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "A secure connection could not be made (the server's certificate refused, or no protocol in "
             "common)";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "The server's reply could not be read";
    case ERROR_WRITE_FAULT:
      return "Failed writing received data to disk";
    default:
      break;
  }
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   ::GetModuleHandleA("winhttp.dll"), code, 0, reinterpret_cast<char*>(&text),
                                   0, nullptr);
  std::string out = n > 0 && text ? std::string(text, n) : std::string();
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "WinHTTP error " + std::to_string(code) : out;
}

// Wine's WinHTTP passes on some socket errors as they are: they are told as the WinHTTP
// failures they are, so that callers see one set of numbers.
DWORD asWinHttpError(DWORD code) {
  switch (code) {
    case WSAETIMEDOUT:
      return ERROR_WINHTTP_TIMEOUT;
    case WSAECONNREFUSED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return ERROR_WINHTTP_CANNOT_CONNECT;
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return ERROR_WINHTTP_CONNECTION_ERROR;
    case WSAHOST_NOT_FOUND:
      return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    default:
      return code;
  }
}

Reply& fail(Reply& reply, DWORD code) {
  code = asWinHttpError(code);
  reply.completed = false;
  reply.errorCode = static_cast<int>(code);
  reply.errorText = errorText(code);
  reply.body.clear();  // a cut-off body is no body
  return reply;
}

// A header of the reply as text ("" when it has none).
std::string header(HINTERNET request, DWORD which) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return "";
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
    return "";
  value.resize(size / sizeof(wchar_t));
  return win32::narrow(value);
}

std::wstring wideAscii(std::string_view text) { return std::wstring(text.begin(), text.end()); }

// The path and query as sent: bytes beyond ASCII percent-encoded (as libcurl sends them), so
// that WinHTTP never reads them in a code page of its own.
std::wstring requestTarget(const WebAddress& address) {
  std::string target = address.path.empty() ? "/" : address.path;
  if (!address.query.empty()) target += "?" + address.query;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::wstring out;
  for (unsigned char c : target) {
    if (c < 0x80) {
      out += static_cast<wchar_t>(c);
    } else {
      out += L'%';
      out += static_cast<wchar_t>(kHex[c >> 4]);
      out += static_cast<wchar_t>(kHex[c & 15]);
    }
  }
  return out;
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a redirect's Location names, taken against the address that was asked for:
// whole ("https://..."), from the scheme ("//host/..."), from the host ("/path"), a new query
// ("?q") or beside the last part of the path ("name").
std::string resolveLocation(const WebAddress& base, const std::string& location) {
  const std::size_t colon = location.find(':');
  const std::size_t first = location.find_first_of("/?#");
  if (colon != std::string::npos && colon > 0 && (first == std::string::npos || colon < first) &&
      std::all_of(location.begin(), location.begin() + static_cast<long>(colon),
                  [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
    return location;
  const std::string scheme = base.secure ? "https:" : "http:";
  if (location.starts_with("//")) return scheme + location;
  const std::string origin = scheme + "//" + base.authority;
  if (location.starts_with("/")) return origin + location;
  const std::string path = base.path.empty() ? "/" : base.path;
  if (location.starts_with("?")) return origin + path + location;
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// WinHTTP tells why a certificate was refused through the status callback, before the send fails.
void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0 && info != nullptr)
    *reinterpret_cast<DWORD*>(context) |= *static_cast<DWORD*>(info);
}

// The reasons of a refused certificate (WINHTTP_CALLBACK_STATUS_FLAG_*), in words.
std::string certificateReasons(DWORD flags) {
  std::string out;
  auto add = [&](DWORD flag, const char* text) {
    if (flags & flag) out += std::string(out.empty() ? "" : ", ") + text;
  };
  add(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, "issued by an authority this system does not trust");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "made out to another name");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, "out of its dates");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "revoked");
  add(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "not valid");
  add(WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, "its revocation could not be checked");
  add(WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR, "the secure channel failed");
  return out;
}

enum class Step { Done, Redirect, Failed };

struct Exchange {
  const Request& request;
  Reply& reply;
  FileSink* sink;
  std::string location;  // a redirect's Location
};

// Takes the body as it arrives: into the reply, the file or nowhere, telling the progress.
bool readBody(HINTERNET h, Exchange& x, bool keep) {
  std::uint64_t total = 0;
  const std::string length = header(h, WINHTTP_QUERY_CONTENT_LENGTH);
  // The announced length, when it is a number that fits (a longer text is no length at all).
  if (!length.empty() && length.size() <= 18 &&
      std::all_of(length.begin(), length.end(), [](unsigned char c) { return std::isdigit(c); }))
    total = std::stoull(length);
  const ProgressCallback* progress = keep && x.request.progress ? &x.request.progress : nullptr;
  if (progress && !(*progress)(0, total)) return fail(x.reply, ERROR_WINHTTP_OPERATION_CANCELLED), false;
  std::vector<char> buffer(1 << 16);
  std::uint64_t received = 0;
  for (;;) {
    DWORD got = 0;
    if (!::WinHttpReadData(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      fail(x.reply, ::GetLastError());
      return false;
    }
    if (got == 0) break;
    received += got;
    if (keep && !x.request.discardBody) {
      if (x.sink == nullptr) {
        x.reply.body.append(buffer.data(), got);
      } else if (rt::Status written = x.sink->file.writeAt(x.sink->written, buffer.data(), got); written) {
        x.sink->written += got;
      } else {
        x.sink->failure = written;
        fail(x.reply, ERROR_WRITE_FAULT);
        x.reply.errorText += ": " + written.message();
        x.reply.targetFailed = true;
        return false;
      }
    }
    if (progress && !(*progress)(received, total))
      return fail(x.reply, ERROR_WINHTTP_OPERATION_CANCELLED), false;
  }
  // A connection closed before the announced length is a cut transfer, not a short file.
  if (total != 0 && received < total) return fail(x.reply, ERROR_WINHTTP_CONNECTION_ERROR), false;
  return true;
}

// One request and its reply on `address`.
Step exchange(HINTERNET session, const WebAddress& address, Exchange& x) {
  Internet connection(::WinHttpConnect(session, wideAscii(address.host).c_str(),
                                       static_cast<INTERNET_PORT>(address.port), 0));
  if (!connection) return fail(x.reply, ::GetLastError()), Step::Failed;
  Internet h(::WinHttpOpenRequest(connection.get(), L"GET", requestTarget(address).c_str(), nullptr,
                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  address.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!h) return fail(x.reply, ::GetLastError()), Step::Failed;
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  ::WinHttpSetOption(h.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
  DWORD certificateFailure = 0;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&certificateFailure);
  ::WinHttpSetOption(h.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  ::WinHttpSetStatusCallback(h.get(), onStatus, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);

  const std::optional<Proxy>& proxy = x.request.proxy;
  std::wstring user, password;
  if (proxy && !proxy->host.empty()) {
    user = win32::wide(proxy->user);
    password = win32::wide(proxy->password);
  }
  // Basic credentials for the proxy, given before the first send so that they go with it (and
  // with the CONNECT of an https address), and once more if the proxy still asks.
  const bool withCredentials = !user.empty();
  bool sentCredentials = false;
  for (;;) {
    if (withCredentials) {
      ::WinHttpSetCredentials(h.get(), WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC, user.c_str(),
                              password.c_str(), nullptr);
    }
    if (!::WinHttpSendRequest(h.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(h.get(), nullptr)) {
      const DWORD error = ::GetLastError();
      SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
      if (certificateFailure == 0) return fail(x.reply, error), Step::Failed;
      // A refused certificate is told as one whatever the send's own error (Wine's WinHTTP
      // fails it as a secure channel error), with its reasons.
      fail(x.reply, ERROR_WINHTTP_SECURE_FAILURE);
      x.reply.errorText += ": " + certificateReasons(certificateFailure);
      return Step::Failed;
    }
    DWORD status = 0, size = sizeof status;
    ::WinHttpQueryHeaders(h.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    x.reply.status = static_cast<long>(status);
    if (status == 407 && withCredentials && !sentCredentials) {
      sentCredentials = true;
      Exchange quiet{x.request, x.reply, nullptr, {}};
      if (!readBody(h.get(), quiet, /*keep=*/false)) {
        SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
        return Step::Failed;
      }
      continue;
    }
    break;
  }
  SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
  x.reply.statusText = header(h.get(), WINHTTP_QUERY_STATUS_TEXT);

  if (isRedirect(x.reply.status)) {
    x.location = header(h.get(), WINHTTP_QUERY_LOCATION);
    if (!x.location.empty()) return readBody(h.get(), x, /*keep=*/false) ? Step::Redirect : Step::Failed;
  }
  return readBody(h.get(), x, /*keep=*/true) ? Step::Done : Step::Failed;
}

// The proxy settings of the user's Internet options (the Control Panel's LAN settings).
constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::optional<std::wstring> registryText(HKEY key, const wchar_t* name) {
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    std::string part = trimmed(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (!part.empty()) parts.push_back(std::move(part));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// ProxyServer: "host:port" for every scheme, or "http=host:port;https=host:port" (other schemes,
// such as ftp= and socks=, are not ours). A scheme without an entry goes direct. The value may
// be written as an address ("http://host:port").
std::optional<Proxy> proxyFromServerList(const std::string& list, bool secure) {
  std::string chosen;
  const std::vector<std::string> entries = split(list, ';');
  if (list.find('=') == std::string::npos) {
    if (!entries.empty()) chosen = entries.front();
  } else {
    for (const std::string& entry : entries) {
      const std::size_t equals = entry.find('=');
      if (equals != std::string::npos &&
          lower(trimmed(entry.substr(0, equals))) == (secure ? "https" : "http"))
        chosen = trimmed(entry.substr(equals + 1));
    }
  }
  if (const std::size_t scheme = chosen.find("://"); scheme != std::string::npos) chosen.erase(0, scheme + 3);
  chosen = chosen.substr(0, chosen.find('/'));
  const std::size_t bracket = chosen.rfind(']');
  const std::size_t colon = chosen.rfind(':');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) return std::nullopt;
  Proxy proxy;
  proxy.host = chosen.substr(0, colon);
  proxy.port = chosen.substr(colon + 1);
  if (proxy.host.starts_with("[") && proxy.host.ends_with("]"))
    proxy.host = proxy.host.substr(1, proxy.host.size() - 2);
  if (proxy.host.empty() || proxy.port.empty() ||
      !std::all_of(proxy.port.begin(), proxy.port.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return proxy;
}

// Whether `pattern` (with "*" for any run of characters) matches all of `text`.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// ProxyOverride: the hosts reached directly, separated by ";" ("*.interno.br", "10.*"), and
// "<local>" for every name without a dot.
bool bypassed(const std::string& override, const std::string& host) {
  const std::string h = lower(host);
  for (const std::string& entry : split(override, ';')) {
    const std::string e = lower(entry);
    if (e == "<local>" ? h.find('.') == std::string::npos && h.find(':') == std::string::npos
                       : wildcardMatch(e, h))
      return true;
  }
  return false;
}

}  // namespace

std::optional<Proxy> systemProxy(std::string_view url) {
  std::optional<WebAddress> target = url.empty() ? std::nullopt : detail::parseWebAddress(url);
  if (!url.empty() && !target) return std::nullopt;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD enabled = 0, type = 0, size = sizeof enabled;
  const bool on = ::RegQueryValueExW(key, L"ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enabled),
                                     &size) == ERROR_SUCCESS &&
                  type == REG_DWORD && enabled == 1;
  std::optional<std::wstring> server = on ? registryText(key, L"ProxyServer") : std::nullopt;
  std::optional<std::wstring> override = on ? registryText(key, L"ProxyOverride") : std::nullopt;
  ::RegCloseKey(key);
  if (!server) return std::nullopt;
  std::optional<Proxy> proxy = proxyFromServerList(win32::narrow(*server), target && target->secure);
  if (proxy && target && override && bypassed(win32::narrow(*override), target->host)) return std::nullopt;
  return proxy;
}

namespace detail {

Reply perform(const Request& request, FileSink* sink) {
  Reply reply;
  std::optional<WebAddress> address = parseWebAddress(request.url);
  if (!address) return fail(reply, ERROR_WINHTTP_INVALID_URL);
  // The proxy is always the request's own, given to the session (one for each transfer): with
  // none WinHTTP reads none by itself, and no host bypasses the one given.
  std::wstring proxyName;
  if (request.proxy && !request.proxy->host.empty())
    proxyName =
        wideAscii(request.proxy->host + (request.proxy->port.empty() ? "" : ":" + request.proxy->port));
  Internet session(::WinHttpOpen(
      L"ampliar", proxyName.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
      proxyName.empty() ? WINHTTP_NO_PROXY_NAME : proxyName.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return fail(reply, ::GetLastError());
  // Name look-up and connection within connectSeconds; each wait for a byte, sending or
  // receiving, within stallSeconds (a download that keeps moving is never cut).
  const int connectMs = static_cast<int>(std::clamp(request.connectSeconds, 1L, 2000000L) * 1000);
  const int stallMs = static_cast<int>(std::clamp(request.stallSeconds, 1L, 2000000L) * 1000);
  ::WinHttpSetTimeouts(session.get(), connectMs, connectMs, stallMs, stallMs);

  for (long hops = 0;; ++hops) {
    Exchange x{request, reply, sink, {}};
    const Step step = exchange(session.get(), *address, x);
    if (step == Step::Failed) return reply;
    if (step == Step::Done) break;
    if (hops == kMaxRedirects) return fail(reply, ERROR_WINHTTP_REDIRECT_FAILED);
    const std::string next = resolveLocation(*address, x.location);
    address = parseWebAddress(next);
    if (!address) {
      const bool webScheme = next.starts_with("http://") || next.starts_with("https://");
      return fail(reply, webScheme ? ERROR_WINHTTP_INVALID_URL : ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    }
  }
  reply.completed = true;
  reply.errorCode = 0;
  reply.errorText.clear();
  return reply;
}

Reply writeFailure(const rt::Status& status) {
  Reply reply;
  fail(reply, ERROR_WRITE_FAULT);
  reply.errorText += ": " + status.message();
  reply.targetFailed = true;
  return reply;
}

}  // namespace detail

bool isConnectionFailure(int code) {
  return code == ERROR_WINHTTP_CANNOT_CONNECT || code == ERROR_WINHTTP_NAME_NOT_RESOLVED;
}

}  // namespace os::http
