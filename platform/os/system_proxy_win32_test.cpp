// The system's proxy on Windows: the user's Internet settings in the registry, written here in
// the test's own Wine prefix and put back after.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/os/http_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server.h"

namespace os::http {
namespace {

constexpr wchar_t kSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The proxy values for one case, the earlier ones (or their absence) put back at the end.
class ScopedProxyValues {
 public:
  ScopedProxyValues(std::optional<DWORD> enable, std::optional<std::wstring> server,
                    std::optional<std::wstring> override) {
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride"}) {
      Saved s{name, 0, {}, false};
      DWORD size = 0;
      if (::RegQueryValueExW(key_, name, nullptr, &s.type, nullptr, &size) == ERROR_SUCCESS) {
        s.bytes.resize(size);
        s.present = ::RegQueryValueExW(key_, name, nullptr, &s.type, s.bytes.data(), &size) == ERROR_SUCCESS;
      }
      saved_.push_back(std::move(s));
      ::RegDeleteValueW(key_, name);
    }
    if (enable)
      ::RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*enable), 4);
    setText(L"ProxyServer", server);
    setText(L"ProxyOverride", override);
  }
  ~ScopedProxyValues() {
    for (const Saved& s : saved_) {
      ::RegDeleteValueW(key_, s.name);
      if (s.present)
        ::RegSetValueExW(key_, s.name, 0, s.type, s.bytes.data(), static_cast<DWORD>(s.bytes.size()));
    }
    ::RegCloseKey(key_);
  }

 private:
  struct Saved {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
    bool present;
  };
  void setText(const wchar_t* name, const std::optional<std::wstring>& value) {
    if (!value) return;
    ::RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
  std::vector<Saved> saved_;
};

std::string shown(const std::optional<Proxy>& p) {
  return p ? p->host + ":" + p->port + (p->user.empty() ? "" : " as " + p->user) : "none";
}

TEST(SystemProxy, ComesFromTheUsersInternetSettings) {
  const std::wstring perScheme = L"http=proxy.empresa:3128;https=seguro.empresa:8443;ftp=ftp.empresa:21";
  const std::wstring bypass = L"<local>;*.interno.br;10.*";
  struct Case {
    std::optional<DWORD> enable;
    std::optional<std::wstring> server, override;
    std::string url, expected;
  };
  const std::vector<Case> cases = {
      {1, L"127.0.0.1:3128", std::nullopt, "http://www.exemplo.com.br/x", "127.0.0.1:3128"},
      {1, L"127.0.0.1:3128", std::nullopt, "https://www.exemplo.com.br/x", "127.0.0.1:3128"},  // every scheme
      {1, L"127.0.0.1:3128", std::nullopt, "", "127.0.0.1:3128"},
      {1, perScheme, std::nullopt, "http://www.exemplo.com.br/x", "proxy.empresa:3128"},
      {1, perScheme, std::nullopt, "https://www.exemplo.com.br/x", "seguro.empresa:8443"},
      {1, perScheme, std::nullopt, "", "proxy.empresa:3128"},
      {1, L"http=proxy.empresa:3128", std::nullopt, "https://www.exemplo.com.br/x",
       "none"},  // https goes direct
      {1, L"ftp=ftp.empresa:21;socks=meia.empresa:1080", std::nullopt, "http://www.exemplo.com.br/x", "none"},
      {1, L"http://proxy.empresa:8080/", std::nullopt, "http://www.exemplo.com.br/x", "proxy.empresa:8080"},
      {1, L"proxy-sem-porta", std::nullopt, "http://www.exemplo.com.br/x", "none"},
      {1, L"", std::nullopt, "http://www.exemplo.com.br/x", "none"},
      {0, L"127.0.0.1:3128", std::nullopt, "http://www.exemplo.com.br/x", "none"},  // switched off
      {std::nullopt, L"127.0.0.1:3128", std::nullopt, "http://www.exemplo.com.br/x", "none"},
      {1, std::nullopt, std::nullopt, "http://www.exemplo.com.br/x", "none"},
      {1, L"127.0.0.1:3128", bypass, "http://servidor/x", "none"},  // <local>: a name without a dot
      {1, L"127.0.0.1:3128", bypass, "http://a.Interno.BR/x", "none"},
      {1, L"127.0.0.1:3128", bypass, "http://10.1.2.3:8080/x", "none"},
      {1, L"127.0.0.1:3128", bypass, "http://interno.br/x", "127.0.0.1:3128"},  // "*." needs a name before it
      {1, L"127.0.0.1:3128", bypass, "http://www.exemplo.com.br/x", "127.0.0.1:3128"},
      {1, L"127.0.0.1:3128", bypass, "", "127.0.0.1:3128"},
      {1, L"127.0.0.1:3128", std::nullopt, "not an address", "none"},
  };
  for (const Case& c : cases) {
    ScopedProxyValues values(c.enable, c.server, c.override);
    EXPECT_EQ(shown(systemProxy(c.url)), c.expected)
        << c.url << " with " << (c.server ? std::string(c.server->begin(), c.server->end()) : "no server");
  }
}

TEST(HttpClientRegistry, ARequestWithoutProxyIgnoresTheSystemsProxy) {
  testsupport::TempDir root;
  testsupport::writeFile(root / "a.txt", "x");
  testsupport::WebServer server(root.str());
  // A system proxy on a closed port would make the request fail if the client took it.
  ScopedProxyValues values(1, L"127.0.0.1:1", std::nullopt);
  Request request;
  request.url = server.url("/files/a.txt");
  Reply r = get(request);
  EXPECT_TRUE(r.completed) << r.errorText;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "x");
}

}  // namespace
}  // namespace os::http
