#include "platform/os/http_client.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <winhttp.h>
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiny_proxy.h"
#include "tests/support/web_server.h"

namespace os::http {
namespace {

// The client's error numbers for the failures the cases cause: libcurl's on Linux, the
// Windows (WinHTTP) numbers on Windows.
#ifdef _WIN32
constexpr int kMalformedAddress = ERROR_WINHTTP_INVALID_URL;
constexpr int kTooManyRedirects = ERROR_WINHTTP_REDIRECT_FAILED;
constexpr int kCutShort = ERROR_WINHTTP_CONNECTION_ERROR;
constexpr int kStalled = ERROR_WINHTTP_TIMEOUT;
constexpr int kStopped = ERROR_WINHTTP_OPERATION_CANCELLED;
constexpr int kOtherScheme = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
constexpr int kWriteFailed = ERROR_WRITE_FAULT;
// A refused certificate fails the send with ERROR_WINHTTP_SECURE_FAILURE on Windows, with
// ERROR_WINHTTP_SECURE_CHANNEL_ERROR under Wine (whose WinHTTP does check the certificate,
// against the roots the system trusts, and fails the connection after the check).
bool isCertificateRefusal(int code) {
  return code == ERROR_WINHTTP_SECURE_FAILURE || code == ERROR_WINHTTP_SECURE_CHANNEL_ERROR;
}
#else
constexpr int kMalformedAddress = CURLE_URL_MALFORMAT;
constexpr int kTooManyRedirects = CURLE_TOO_MANY_REDIRECTS;
constexpr int kCutShort = CURLE_PARTIAL_FILE;
constexpr int kStalled = CURLE_OPERATION_TIMEDOUT;
constexpr int kStopped = CURLE_ABORTED_BY_CALLBACK;
constexpr int kOtherScheme = CURLE_UNSUPPORTED_PROTOCOL;
constexpr int kWriteFailed = CURLE_WRITE_ERROR;
bool isCertificateRefusal(int code) { return code == CURLE_PEER_FAILED_VERIFICATION; }
#endif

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
  for (const Case& c : std::vector<Case>{{"/loop", kTooManyRedirects},
                                         {"/truncated", kCutShort},
                                         {"/slow", kStalled}}) {
    Reply r = fetch(c.path, 1);
    EXPECT_FALSE(r.completed) << c.path;
    EXPECT_EQ(r.errorCode, c.error) << c.path << ": " << r.errorText;
    EXPECT_NE(r.errorText, "") << c.path;
    EXPECT_EQ(r.body, "") << c.path;
  }
}

// The stall time-out is a wait for a byte, not a limit on the whole transfer: a download that
// takes more than twice the stall time but never waits that long for a byte is not cut.
TEST_F(HttpClientTest, ADownloadThatKeepsMovingOutlastsTheStallTime) {
  Reply r = fetch("/trickle", /*stall=*/1);
  EXPECT_TRUE(r.completed) << r.errorCode << " " << r.errorText;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "0123456789");
}

TEST_F(HttpClientTest, ADiscardedBodyIsReadButNotKept) {
  Request r;
  r.url = server_->url("/files/a.txt");
  r.discardBody = true;
  std::uint64_t lastReceived = 0;
  r.progress = [&](std::uint64_t received, std::uint64_t) {
    lastReceived = received;
    return true;
  };
  Reply reply = get(r);
  EXPECT_TRUE(reply.completed) << reply.errorText;
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(lastReceived, 100003u);
}

// A target that cannot be made is a write failure told of the target, with nothing left behind.
TEST_F(HttpClientTest, ATargetThatCannotBeMadeIsAWriteFailureNamingIt) {
  testsupport::TempDir dir;
  const std::string target = (dir / "sem-pasta" / "a.txt").string();
  Request r;
  r.url = server_->url("/files/a.txt");
  Reply reply = getToFile(r, target);
  EXPECT_FALSE(reply.saved);
  EXPECT_TRUE(reply.targetFailed);
  EXPECT_EQ(reply.errorCode, kWriteFailed);
  EXPECT_NE(reply.errorText.find(target), std::string::npos) << reply.errorText;
  EXPECT_EQ(reply.errorText.find(".part"), std::string::npos) << reply.errorText;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A redirect loop is followed kMaxRedirects times: the first request and ten more.
TEST(HttpClientRedirects, ALoopEndsAfterTheLastAllowedRedirect) {
  testsupport::TempDir root;
  testsupport::WebServer server(root.str());
  Request r;
  r.url = server.url("/loop");
  Reply reply = get(r);
  EXPECT_EQ(reply.errorCode, kTooManyRedirects) << reply.errorText;
  std::string expected;
  for (long i = 0; i <= kMaxRedirects; ++i) expected += "/loop\n";
  EXPECT_EQ(server.requests(), expected);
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
  EXPECT_EQ(stopped.errorCode, kStopped);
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
    EXPECT_EQ(reply.errorCode, kMalformedAddress) << url;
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
  EXPECT_EQ(r.errorCode, kOtherScheme) << r.errorText;
  EXPECT_EQ(r.body, "");
}

// getToFile places the body only when the transfer completed with 200: any other outcome
// leaves the old file as it was and no partial file behind.
TEST_F(HttpClientTest, ADownloadReplacesTheTargetOnlyWhenItCompletedWithOk) {
  testsupport::writeFile(*root_ / "b.txt", std::string(50000, 'b'));
  struct Case {
    std::string path;
    bool saved;
    std::string content;
  };
  for (const Case& c : std::vector<Case>{{"/files/b.txt", true, std::string(50000, 'b')},
                                         {"/status/404", false, "antigo"},
                                         {"/cut/b.txt", false, "antigo"},
                                         {"/truncated", false, "antigo"}}) {
    testsupport::TempDir dir;
    const std::string target = (dir / "b.txt").string();
    testsupport::writeFile(target, "antigo");
    Request r;
    r.url = server_->url(c.path);
    r.stallSeconds = 10;
    Reply reply = getToFile(r, target);
    EXPECT_EQ(reply.saved, c.saved) << c.path << ": " << reply.errorText;
    EXPECT_EQ(reply.body, "") << c.path;
    EXPECT_EQ(testsupport::readFile(target), c.content) << c.path;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"b.txt"}) << c.path;
  }
}

// Nothing listening, on the server's port or on the proxy's: a failure to connect, which the
// web routines try again.
TEST(HttpClientConnect, NothingListeningIsAConnectionFailure) {
  // Port 1 (tcpmux) is served by nothing here.
  Request direct;
  direct.url = "http://127.0.0.1:1/files/a.txt";
  Request viaProxy;
  viaProxy.url = "http://www.exemplo.com.br/a.txt";
  viaProxy.proxy = Proxy{"127.0.0.1", "1", "", ""};
  for (const Request& r : {direct, viaProxy}) {
    Reply reply = get(r);
    EXPECT_FALSE(reply.completed) << r.url;
    EXPECT_TRUE(isConnectionFailure(reply.errorCode)) << r.url << ": " << reply.errorCode << " " << reply.errorText;
    EXPECT_NE(reply.errorText, "") << r.url;
  }
  EXPECT_FALSE(isConnectionFailure(kStalled));
#ifdef _WIN32
  EXPECT_FALSE(isConnectionFailure(ERROR_WINHTTP_SECURE_FAILURE));
  EXPECT_FALSE(isConnectionFailure(ERROR_WINHTTP_SECURE_CHANNEL_ERROR));
#else
  EXPECT_FALSE(isConnectionFailure(CURLE_PEER_FAILED_VERIFICATION));
#endif
}

// The proxy is named "localhost" and the server "127.0.0.1": Wine's WinHTTP takes a proxy of the
// server's own name for no proxy at all.
const std::string kProxyHost = "localhost";

// A real proxy (tinyproxy) asking for Basic credentials: the request goes through it with the
// right ones and is refused without them (407) or with wrong ones (tinyproxy 1.11 answers those
// with 401).
TEST_F(HttpClientTest, ThroughAProxyWithBasicCredentials) {
  testsupport::TempDir proxyDir;
  testsupport::TinyProxy proxy(proxyDir.str(), "ana", "S3nha-2024");
  testsupport::writeFile(*root_ / "p.txt", "pagina pelo proxy");
  struct Case {
    std::string user, password;
    long status;
    bool reached;
  };
  const std::vector<Case> cases = {{"ana", "S3nha-2024", 200, true}, {"ana", "errada", 401, false}, {"", "", 407, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string path = "/files/p.txt?caso=" + std::to_string(i);
    Request r;
    r.url = server_->url(path);
    r.proxy = Proxy{kProxyHost, std::to_string(proxy.port()), c.user, c.password};
    Reply reply = get(r);
    EXPECT_TRUE(reply.completed) << path << ": " << reply.errorText;
    EXPECT_EQ(reply.status, c.status) << path;
    if (c.reached) {
      EXPECT_EQ(reply.body, "pagina pelo proxy") << path;
    }
    EXPECT_NE(proxy.log().find("GET " + r.url + " HTTP/1.1"), std::string::npos) << path << "\n" << proxy.log();
    EXPECT_EQ(server_->proxiedRequests().find(path + "\t1.0 ampliar-teste (tinyproxy/") != std::string::npos,
              c.reached)
        << path << "\n" << server_->proxiedRequests();
  }
}

// An https address goes through the proxy as a tunnel (CONNECT) with the proxy's credentials,
// and the certificate is still checked at the far end: the self-signed one is refused after
// the tunnel was made, and no request reaches the server.
TEST(HttpClientTls, AnHttpsAddressIsTunnelledThroughTheProxyAndItsCertificateChecked) {
  testsupport::TempDir root, proxyDir;
  testsupport::writeFile(root / "a.txt", "segredo");
  testsupport::WebServer server(root.str(), /*tls=*/true);
  testsupport::TinyProxy proxy(proxyDir.str(), "ana", "S3nha-2024");
  Request r;
  r.url = server.url("/files/a.txt?modo=tunel");
  r.proxy = Proxy{kProxyHost, std::to_string(proxy.port()), "ana", "S3nha-2024"};
  Reply reply = get(r);
  EXPECT_FALSE(reply.completed);
  EXPECT_TRUE(isCertificateRefusal(reply.errorCode)) << reply.errorCode << " " << reply.errorText;
  EXPECT_EQ(reply.body, "");
  EXPECT_NE(proxy.log().find("CONNECT 127.0.0.1:" + std::to_string(server.port()) + " HTTP/1.1"),
            std::string::npos)
      << proxy.log();
  EXPECT_EQ(server.requests(), "");
}

TEST(HttpClientTls, ASelfSignedCertificateIsRefused) {
  testsupport::TempDir root;
  testsupport::writeFile(root / "a.txt", "segredo");
  testsupport::WebServer server(root.str(), /*tls=*/true);
  Request r;
  r.url = server.url("/files/a.txt");
  Reply reply = get(r);
  EXPECT_FALSE(reply.completed);
  EXPECT_TRUE(isCertificateRefusal(reply.errorCode)) << reply.errorCode << " " << reply.errorText;
  EXPECT_EQ(reply.body, "");
}

}  // namespace
}  // namespace os::http
