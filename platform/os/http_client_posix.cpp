// The HTTP transfers on libcurl, and the system's proxy from the standard environment variables.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/os/files.h"
#include "platform/os/http_client.h"
#include "platform/os/http_transfer.h"
#include "platform/os/system_info.h"

namespace os::http {
namespace {

// Initializes libcurl once per process, with call_once making concurrent first callers wait; both
// systemProxy and perform call it before touching libcurl.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr free libcurl's easy and URL handles on every return path of
// perform and systemProxy.
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

using detail::FileSink;

// The state the three callbacks share through their user pointer. It points into perform's locals,
// so it is valid only while curl_easy_perform runs. A non-null file means a getToFile download,
// and discard is checked before it.
struct Transfer {
  Reply* reply;
  const ProgressCallback* progress;
  bool discard = false;
  FileSink* file = nullptr;
};

// Returning less than it was given makes libcurl end the transfer with CURLE_WRITE_ERROR.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Discarded bytes are still reported as taken, so libcurl reads the whole body and progress
  // keeps counting.
  if (t->discard) return n;
  if (t->file == nullptr) {
    t->reply->body.append(data, n);
    return n;
  }
  // Each write lands at the running offset, so the file holds the body bytes in the order they
  // arrived, starting at 0. The failure is kept so that perform can append its message.
  rt::Status written = t->file->file.writeAt(t->file->written, data, n);
  if (!written) {
    t->file->failure = written;
    return 0;
  }
  t->file->written += n;
  return n;
}

// Keeps the reason phrase of the latest status line (a redirect's reply is followed by the
// next one's).
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Every status line, including those of redirect replies, clears the phrase, so only the last
  // reply's phrase is left. For example, "HTTP/1.1 404 Not Found\r\n" has its code at 8 and its
  // phrase at 12, and trims to "Not Found". "HTTP/2 200\r\n" has no second blank, so the phrase
  // stays empty until perform falls back to standardPhrase.
  if (line.starts_with("HTTP/")) {
    t->reply->statusText.clear();
    std::size_t code = line.find(' ');
    std::size_t phrase = code == std::string_view::npos ? code : line.find(' ', code + 1);
    if (phrase != std::string_view::npos) {
      std::string_view text = line.substr(phrase + 1);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
      t->reply->statusText = std::string(text);
    }
  }
  return size * count;
}

// libcurl passes the download total before the bytes received so far; the upload counts are
// ignored. Without a callback the transfer simply goes on. Any nonzero return makes libcurl abort
// the transfer.
int onProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->progress == nullptr || !*t->progress) return 0;
  return (*t->progress)(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total)) ? 0 : 1;
}

// The reason phrase of a status when the reply gave none (HTTP/2 replies have none).
std::string standardPhrase(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // An unlisted status gives "", which leaves Reply::statusText empty.
    default: return "";
  }
}

// Copies one component out of a parsed CURLU and frees libcurl's copy. A component the address
// lacks comes back as "" because curl_url_get fails for it.
std::string part(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, 0) != CURLUE_OK || text == nullptr) return "";
  std::string out = text;
  curl_free(text);
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A variable set to "" counts as unset, so an empty lowercase name does not hide a set uppercase
// one.
std::optional<std::string> firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto value = os::environment(name);
    if (value && !value->empty()) return value;
  }
  return std::nullopt;
}

// no_proxy: entries separated by commas or blanks; "*" names every host; an entry names its
// host and every host below it (".example.com" and "example.com" alike).
bool bypassed(const std::string& host) {
  auto list = firstSet({"no_proxy", "NO_PROXY"});
  if (!list) return false;
  const std::string h = lower(host);
  std::string entry;
  auto matches = [&](std::string e) {
    e = lower(e);
    while (!e.empty() && e.front() == '.') e.erase(0, 1);
    if (e.empty()) return false;
    if (e == "*") return true;
    // Only a dot boundary matches. With no_proxy ".example.com", host "a.Example.com" lowers to
    // "a.example.com", which ends with ".example.com" and is bypassed; "badexample.com" is not.
    return h == e || (h.size() > e.size() && h.ends_with("." + e));
  };
  // The appended comma flushes the last entry. Runs of separators produce empty entries, which
  // matches rejects.
  for (char c : *list + ",") {
    if (c == ',' || c == ' ') {
      if (matches(entry)) return true;
      entry.clear();
    } else {
      entry += c;
    }
  }
  return false;
}

}  // namespace

std::optional<Proxy> systemProxy(std::string_view url) {
  globalInit();
  // An empty address has no target, so the http variables are read and no_proxy is not consulted.
  // An address that does not parse gets no proxy at all.
  std::optional<detail::WebAddress> target = url.empty() ? std::nullopt : detail::parseWebAddress(url);
  if (!url.empty() && !target) return std::nullopt;
  const bool secure = target && target->secure;
  std::optional<std::string> value =
      secure ? firstSet({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
             : firstSet({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
  if (!value) return std::nullopt;
  if (target && bypassed(target->host)) return std::nullopt;
  std::string text = *value;
  // A bare "host:port" value gets a scheme so that libcurl's URL parser accepts it.
  if (text.find("://") == std::string::npos) text = "http://" + text;
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  Proxy proxy;
  proxy.host = part(u.get(), CURLUPART_HOST);
  // The port is only one written in the value. Without a flag asking for the default port,
  // curl_url_get fails on a missing port, and the check below then returns nothing.
  proxy.port = part(u.get(), CURLUPART_PORT);
  proxy.user = part(u.get(), CURLUPART_USER);
  proxy.password = part(u.get(), CURLUPART_PASSWORD);
  if (proxy.host.empty() || proxy.port.empty()) return std::nullopt;
  return proxy;
}

namespace detail {

Reply perform(const Request& request, FileSink* file) {
  globalInit();
  Reply reply;
  // The address is checked here first, so an address that does not parse never reaches libcurl or
  // the network.
  if (!isWebAddress(request.url)) {
    reply.errorCode = CURLE_URL_MALFORMAT;
    reply.errorText = curl_easy_strerror(CURLE_URL_MALFORMAT);
    return reply;
  }
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    reply.errorCode = CURLE_FAILED_INIT;
    reply.errorText = curl_easy_strerror(CURLE_FAILED_INIT);
    return reply;
  }
  CURL* c = curl.get();
  Transfer transfer{&reply, &request.progress, request.discardBody, file};
  // The buffer starts zeroed so the check after the transfer can tell whether libcurl wrote a
  // detailed message.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // The protocol list applies to the first request, and the redirect list to every redirect after
  // it. A redirect to any other scheme therefore fails as an unsupported protocol.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.connectSeconds);
  // A transfer that moves less than one byte a second for stallSeconds has stalled.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // An empty value offers every encoding libcurl supports and makes it decode the body, so the
  // callbacks receive decoded bytes.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // Without this libcurl never calls onProgress.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  // An empty proxy turns off libcurl's own reading of the environment: the caller decides.
  std::string proxyAddress;
  if (request.proxy && !request.proxy->host.empty()) {
    proxyAddress = request.proxy->host;
    if (!request.proxy->port.empty()) proxyAddress += ":" + request.proxy->port;
  }
  curl_easy_setopt(c, CURLOPT_PROXY, proxyAddress.c_str());
  // Credentials are sent only when a proxy host is set. CURLAUTH_ANY lets libcurl answer whichever
  // scheme the proxy asks for.
  if (!proxyAddress.empty() && !request.proxy->user.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.proxy->user.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.proxy->password.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }

  CURLcode result = curl_easy_perform(c);
  long status = 0;
  // The status is 0 when no reply was read, as when nothing connected.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  reply.status = status;
  if (reply.statusText.empty()) reply.statusText = standardPhrase(status);
  if (result == CURLE_OK) {
    reply.completed = true;
  } else {
    reply.errorCode = static_cast<int>(result);
    reply.errorText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
    // A write refused in onBody surfaces as CURLE_WRITE_ERROR, so the sink's own reason is
    // appended and the target is marked as failed.
    if (file != nullptr && !file->failure.isOk()) {
      reply.errorText += ": " + file->failure.message();
      reply.targetFailed = true;
    }
    reply.body.clear();  // a cut-off body is no body
  }
  return reply;
}

// Gives failures outside the transfer (creating, syncing or renaming the file) the same error
// number and shape as a write error inside it. completed stays false.
Reply writeFailure(const rt::Status& status) {
  Reply reply;
  reply.errorCode = CURLE_WRITE_ERROR;
  reply.errorText = curl_easy_strerror(CURLE_WRITE_ERROR);
  reply.errorText += ": " + status.message();
  reply.targetFailed = true;
  return reply;
}

}  // namespace detail

// Only these three codes count: time-outs and certificate refusals are failures of a connection
// that was made.
bool isConnectionFailure(int code) {
  return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY;
}

}  // namespace os::http
