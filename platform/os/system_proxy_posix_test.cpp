// The system's proxy on Linux: the standard environment variables, read only when asked.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/os/http_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server.h"

namespace os::http {
namespace {

// Sets environment variables for one test and puts them back after.
using Vars = std::vector<std::pair<std::string, std::string>>;
class ScopedEnv {
 public:
  explicit ScopedEnv(Vars values) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      if (const char* v = getenv(name)) saved_.emplace_back(name, v);
      unsetenv(name);
    }
    for (auto& [k, v] : values) setenv(k.c_str(), v.c_str(), 1);
    set_ = std::move(values);
  }
  ~ScopedEnv() {
    for (auto& [k, v] : set_) unsetenv(k.c_str());
    for (auto& [k, v] : saved_) setenv(k.c_str(), v.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_, set_;
};

TEST(SystemProxy, ComesFromTheStandardVariables) {
  {
    ScopedEnv env(Vars{{"http_proxy", "http://joao:s3nha@proxy.empresa:3128/"}});
    auto p = systemProxy("http://www.exemplo.com.br/x");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->host, "proxy.empresa");
    EXPECT_EQ(p->port, "3128");
    EXPECT_EQ(p->user, "joao");
    EXPECT_EQ(p->password, "s3nha");
    EXPECT_FALSE(systemProxy("https://www.exemplo.com.br/x"));  // https has its own variable
  }
  {
    ScopedEnv env(Vars{{"HTTPS_PROXY", "10.0.0.1:8080"}, {"no_proxy", "localhost,.interno.br"}});
    auto p = systemProxy("https://www.exemplo.com.br/x");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->host, "10.0.0.1");
    EXPECT_EQ(p->port, "8080");
    EXPECT_EQ(p->user, "");
    EXPECT_FALSE(systemProxy("https://servidor.interno.br/x"));
    EXPECT_FALSE(systemProxy("https://interno.br/x"));
    EXPECT_FALSE(systemProxy("https://localhost/x"));
  }
  {
    ScopedEnv env(Vars{{"http_proxy", "proxy-sem-porta"}});
    EXPECT_FALSE(systemProxy("http://www.exemplo.com.br/x"));
  }
  {
    ScopedEnv env(Vars{});
    EXPECT_FALSE(systemProxy("http://www.exemplo.com.br/x"));
  }
}

TEST(HttpClientEnvironment, ARequestWithoutProxyIgnoresTheEnvironment) {
  testsupport::TempDir root;
  testsupport::writeFile(root / "a.txt", "x");
  testsupport::WebServer server(root.str());
  // A proxy variable naming a closed port would make the request fail if the client read it.
  ScopedEnv env(Vars{{"http_proxy", "http://127.0.0.1:1"}, {"HTTP_PROXY", "http://127.0.0.1:1"}});
  Request request;
  request.url = server.url("/files/a.txt");
  Reply r = get(request);
  EXPECT_TRUE(r.completed) << r.errorText;
  EXPECT_EQ(r.status, 200);
}

}  // namespace
}  // namespace os::http
