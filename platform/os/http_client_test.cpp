#include "platform/os/http_client.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server.h"

namespace os::http {
namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir;
    testsupport::writeFile(*root_ / "a.txt", std::string(100000, 'x') + "end");
    server_ = new testsupport::WebServer(root_->str());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete root_;
  }
  static Reply fetch(const std::string& path, long stall = 10) {
    Request r;
    r.url = server_->url(path);
    r.stallSeconds = stall;
    return get(r);
  }
  static testsupport::TempDir* root_;
  static testsupport::WebServer* server_;
};
testsupport::TempDir* HttpClientTest::root_ = nullptr;
testsupport::WebServer* HttpClientTest::server_ = nullptr;

TEST_F(HttpClientTest, CompleteRepliesWithStatusAndBody) {
  struct Case {
    std::string path;
    long status;
    std::string statusText;
    std::string body;
  };
  const std::string file = std::string(100000, 'x') + "end";
  for (const Case& c : std::vector<Case>{{"/files/a.txt", 200, "OK", file},
                                         {"/redirect/a.txt", 200, "OK", file},
                                         {"/status/404", 404, "Not Found", "status page"},
                                         {"/status/500", 500, "Internal Server Error", "status page"}}) {
    Reply r = fetch(c.path);
    EXPECT_TRUE(r.completed) << c.path;
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.statusText, c.statusText) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    EXPECT_EQ(r.errorCode, 0) << c.path;
    EXPECT_EQ(r.errorText, "") << c.path;
  }
}

TEST_F(HttpClientTest, FailedTransfersGiveNoBodyAndTheClientsError) {
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c : std::vector<Case>{{"/loop", CURLE_TOO_MANY_REDIRECTS},
                                         {"/truncated", CURLE_PARTIAL_FILE},
                                         {"/slow", CURLE_OPERATION_TIMEDOUT}}) {
    Reply r = fetch(c.path, 1);
    EXPECT_FALSE(r.completed) << c.path;
    EXPECT_EQ(r.errorCode, c.error) << c.path << ": " << r.errorText;
    EXPECT_NE(r.errorText, "") << c.path;
    EXPECT_EQ(r.body, "") << c.path;
  }
}

TEST_F(HttpClientTest, ProgressReportsTheAnnouncedLengthAndCanStop) {
  std::uint64_t lastReceived = 0, lastTotal = 0;
  Request r;
  r.url = server_->url("/files/a.txt");
  r.progress = [&](std::uint64_t received, std::uint64_t total) {
    lastReceived = received;
    lastTotal = total;
    return true;
  };
  EXPECT_TRUE(get(r).completed);
  EXPECT_EQ(lastReceived, 100003u);
  EXPECT_EQ(lastTotal, 100003u);

  r.progress = [](std::uint64_t, std::uint64_t) { return false; };
  Reply stopped = get(r);
  EXPECT_FALSE(stopped.completed);
  EXPECT_EQ(stopped.errorCode, CURLE_ABORTED_BY_CALLBACK);
}

// Partial files of a killed run are removed by the next download of the same target; one that
// another download is still writing (its claim byte held) is not, nor any other file.
TEST_F(HttpClientTest, TheNextDownloadRemovesOnlyAbandonedPartialFiles) {
  testsupport::TempDir dir;
  const std::string target = (dir / "a.txt").string();
  const std::vector<std::string> others = {".a.txt.12345.7.part", ".b.txt.1.1.part", ".a.txt.x.1.part",
                                           "a.txt.1.1.part", ".a.txt.1.1.parte"};
  testsupport::writeFile(dir / ".a.txt.99999.1.part", "de uma execucao interrompida");
  for (const std::string& name : others) testsupport::writeFile(dir / name, "outro");
  rt::Result<File> inProgress = File::open((dir / others[0]).string(), Access::ReadWrite);
  ASSERT_TRUE(inProgress);
  ASSERT_TRUE(inProgress->tryLock(kPartialClaimOffset, 1, true));

  // While this download runs its own partial file is claimed.
  const std::string own = ".a.txt." + std::to_string(processId()) + ".";
  int claimedSeen = 0, unclaimedSeen = 0;
  Request r;
  r.url = server_->url("/files/a.txt");
  r.progress = [&](std::uint64_t, std::uint64_t) {
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind(own, 0) != 0) continue;
      rt::Result<File> f = File::open(e.path().string(), Access::ReadWrite);
      if (f && f->tryLock(kPartialClaimOffset, 1, true)) {
        ++unclaimedSeen;
      } else {
        ++claimedSeen;
      }
    }
    return true;
  };
  Reply reply = getToFile(r, target);
  EXPECT_TRUE(reply.saved) << reply.errorText;
  EXPECT_EQ(testsupport::readFile(target), std::string(100000, 'x') + "end");
  EXPECT_GT(claimedSeen, 0);
  EXPECT_EQ(unclaimedSeen, 0);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = others;
  expected.push_back("a.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(HttpClientTest, AddressesThatAreNotWebAddressesAreRefusedBeforeAnyConnection) {
  for (const std::string url : {"not an address", "", "http://", "ftp://127.0.0.1/a.txt",
                                "file:///etc/passwd", "127.0.0.1:1/x y"}) {
    EXPECT_FALSE(isWebAddress(url)) << url;
    Request r;
    r.url = url;
    Reply reply = get(r);
    EXPECT_FALSE(reply.completed) << url;
    EXPECT_EQ(reply.errorCode, CURLE_URL_MALFORMAT) << url;
  }
  EXPECT_TRUE(isWebAddress(server_->url("/files/a.txt")));
  EXPECT_EQ(addressFileName("http://h/pasta/relatorio2020.pdf?x=1"), "relatorio2020.pdf");
  EXPECT_EQ(addressFileName("http://h/Informacoes/Taxas/consulta.asp?data=05/03/2020"), "consulta.asp");
  EXPECT_EQ(addressFileName("http://h"), "");
}

TEST_F(HttpClientTest, ARedirectToAnotherSchemeIsNotFollowed) {
  // Only http and https are followed, so a server cannot send the client to a local file.
  Reply r = fetch("/tofile");
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(r.errorCode, CURLE_UNSUPPORTED_PROTOCOL) << r.errorText;
  EXPECT_EQ(r.body, "");
}

TEST(HttpClientTls, ASelfSignedCertificateIsRefused) {
  testsupport::TempDir root;
  testsupport::writeFile(root / "a.txt", "segredo");
  testsupport::WebServer server(root.str(), /*tls=*/true);
  Request r;
  r.url = server.url("/files/a.txt");
  Reply reply = get(r);
  EXPECT_FALSE(reply.completed);
  EXPECT_EQ(reply.errorCode, CURLE_PEER_FAILED_VERIFICATION) << reply.errorText;
  EXPECT_EQ(reply.body, "");
}

// Sets environment variables for one test and puts them back after.
using Vars = std::vector<std::pair<std::string, std::string>>;
class ScopedEnv {
 public:
  explicit ScopedEnv(Vars values) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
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

TEST_F(HttpClientTest, ARequestWithoutProxyIgnoresTheEnvironment) {
  // A proxy variable naming a closed port would make the request fail if the client read it.
  ScopedEnv env(Vars{{"http_proxy", "http://127.0.0.1:1"}, {"HTTP_PROXY", "http://127.0.0.1:1"}});
  Reply r = fetch("/files/a.txt");
  EXPECT_TRUE(r.completed) << r.errorText;
  EXPECT_EQ(r.status, 200);
}

}  // namespace
}  // namespace os::http
