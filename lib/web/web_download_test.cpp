#include "lib/web/web_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server.h"

namespace web {
namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

// Sets proxy and TEMP variables for one test, the others of the kind unset, and puts back
// what was there.
class ScopedEnv {
 public:
  explicit ScopedEnv(const Vars& values) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY", "TEMP"}) {
      vars_.push_back(std::make_unique<testsupport::ScopedEnv>(name));
      vars_.back()->set(nullptr);
    }
    for (auto& [k, v] : values) {
      vars_.push_back(std::make_unique<testsupport::ScopedEnv>(k));
      vars_.back()->set(v.c_str());
    }
  }

 // Put back the last set first, so a variable named twice ends as it was before the test.
  ~ScopedEnv() {
    while (!vars_.empty()) vars_.pop_back();
  }

 private:
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> vars_;
};

const std::string kPage = "<html><body><p>Taxas do dia</p></body></html>";

class WebDownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir;
    testsupport::writeFile(*root_ / "NOTA.TXT", std::string(100000, 'n') + "fim");
    testsupport::writeFile(*root_ / "relatorio2020.pdf", "%PDF-1.4 relatorio");
    testsupport::writeFile(*root_ / "pagina.htm", kPage);
    server_ = new testsupport::WebServer(root_->str());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete root_;
  }
  void SetUp() override { rt::variables().set("_WEBTIMEOUT", rt::Value(2)); }
  void TearDown() override { rt::variables().erase("_WEBTIMEOUT"); }

  std::string url(const std::string& path) const { return server_->url(path); }
  std::string file(const std::string& name) const { return testsupport::readFile(folder_.dir() / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_.dir() / name); }
  static testsupport::TempDir* root_;
  static testsupport::WebServer* server_;
  ui::testing::DialogFolderFixture folder_{"\r\r\r"};
};
testsupport::TempDir* WebDownloadTest::root_ = nullptr;
testsupport::WebServer* WebDownloadTest::server_ = nullptr;

// A test whose keys run out at the first alert.
class WebAlertTest : public WebDownloadTest {
 protected:
  // A second screen with no keys: the first alert ends the run, its text kept in the notice.
  ui::testing::DialogFolderFixture silent_{""};
  std::string alertText() {
    const std::string& notice = silent_.screen().backend().errors();
    const std::string head = "Fim da entrada: o programa esperava uma tecla e a entrada padrão terminou. ("_cp850.str();
    if (!notice.starts_with(head) || !notice.ends_with(")\n")) return "<no alert: " + notice + ">";
    return notice.substr(head.size(), notice.size() - head.size() - 2);
  }
};

TEST_F(WebDownloadTest, AShortFileNameIsKeptAndTheBarShowsTheTransfer) {
  std::string target;
  ASSERT_TRUE(download(url("/files/NOTA.TXT"), target));
  EXPECT_EQ(target, "NOTA.TXT");
  EXPECT_EQ(file("NOTA.TXT"), std::string(100000, 'n') + "fim");
  // The bar stays as last drawn: full, titled with the target name.
  const std::string edge(1, '\xC4');
  std::string title;
  for (int i = 0; i < 13; ++i) title += edge;
  title += "NOTA.TXT100%";
  for (int i = 0; i < 14; ++i) title += edge;
  EXPECT_EQ(folder_.screen().row(9).substr(20, 39), title);
  EXPECT_EQ(folder_.screen().row(10).substr(20, 40), std::string(40, '\xDB'));
}

TEST_F(WebDownloadTest, ALongFileNameGoesToATemporaryFileInTheTempFolder) {
  testsupport::TempDir temp;
  ScopedEnv env(Vars{{"TEMP", temp.str()}});
  std::string target;
  ASSERT_TRUE(download(url("/files/relatorio2020.pdf"), target));
  const std::filesystem::path chosen(target);
  EXPECT_EQ(chosen.parent_path(), temp.path());
  EXPECT_TRUE(chosen.filename().string().starts_with("TM")) << target;
  EXPECT_EQ(chosen.extension(), ".tmp");
  EXPECT_EQ(testsupport::readFile(chosen), "%PDF-1.4 relatorio");
  EXPECT_FALSE(exists("relatorio2020.pdf"));

  // A name given by the caller is used as it is; by name, the chosen one comes back.
  std::vector<rt::Value> args{rt::Value(url("/files/pagina.htm")), rt::Value(), rt::Value(false)};
  EXPECT_TRUE(rt::registry().call("DOWNLOAD", std::span<rt::Value>(args)).logical());
  EXPECT_EQ(args[1].text(), "pagina.htm");
  EXPECT_EQ(file("pagina.htm"), kPage);
}

TEST_F(WebDownloadTest, FailedTransfersWriteNothing) {
  for (const std::string path : {"/status/404", "/truncated", "/slow", "/loop"}) {
    std::string target = "SAIDA.TXT";
    EXPECT_FALSE(download(url(path), target, /*showFailures=*/false)) << path;
    EXPECT_FALSE(exists("SAIDA.TXT")) << path;
  }
  std::string target = "SAIDA.TXT";
  EXPECT_FALSE(download("isto não é endereço", target, false));
  EXPECT_FALSE(exists("SAIDA.TXT"));
}

TEST_F(WebAlertTest, AMissingPageIsShownWithItsAddress) {
  std::string target = "SAIDA.TXT";
  const std::string address = url("/status/404");
  EXPECT_THROW(download(address, target), rt::QuitRequest);
  EXPECT_EQ(alertText(), "Erro 404 ! / " + address + " / Não está disponível. /  / Not Found / 0 / "_cp850.str());
}

TEST_F(WebAlertTest, ATargetThatCannotBeWrittenIsAFailedDownload) {
  std::string target = "SEM_PASTA/SAIDA.TXT";
  EXPECT_THROW(download(url("/files/NOTA.TXT"), target), rt::QuitRequest);
  // Nothing was asked of the server: the folder is missing before the transfer starts.
  // The client's own error number and text: libcurl's on Linux, WinHTTP's client on Windows.
#ifdef _WIN32
  EXPECT_EQ(alertText(), "Erro 0 ! /  / 29 / Failed writing received data to disk: SEM_PASTA\\SAIDA.TXT: Path not found");
#else
  EXPECT_EQ(alertText(),
            "Erro 0 ! /  / 23 / Failed writing received data to disk/application: SEM_PASTA/SAIDA.TXT: folder not found");
#endif
  EXPECT_FALSE(exists("SEM_PASTA"));
}

TEST_F(WebAlertTest, NoConnectionIsShownWithTheClientsError) {
  std::string target = "SAIDA.TXT";
  EXPECT_THROW(download("http://127.0.0.1:1/x.txt", target), rt::QuitRequest);
  // The time the refusal took is the client's and varies: it is left out of the comparison.
  const std::string shown = std::regex_replace(alertText(), std::regex("after [0-9]+ ms"), "after N ms");
#ifdef _WIN32
  EXPECT_EQ(shown, "Erro 0 ! /  / 12029 / Could not connect to server");  // ERROR_WINHTTP_CANNOT_CONNECT
#else
  EXPECT_EQ(shown, "Erro 0 ! /  / 7 / Failed to connect to 127.0.0.1 port 1 after N ms: Couldn't connect to server");
#endif
}

std::vector<std::string> keysOf(const rt::Value& hash) {
  std::vector<std::string> out;
  for (auto& [k, _] : hash.hsh().entries()) out.push_back(k.text());
  return out;
}
const rt::Value& at(const rt::Value& hash, const char* key) { return *hash.hsh().find(rt::Value(key)); }

TEST_F(WebDownloadTest, WebResultsKeepTheirKeysAndStatuses) {
  ScopedEnv env(Vars{});
  const std::string sendFailure =
      "Erro ao executar metodo Send(); verifique as permissões de acesso a este serviço da internet"_cp850.str();
  struct Case {
    std::string address;
    long status;
    std::string statusText;
    rt::Value body;
  };
  for (const Case& c : std::vector<Case>{{url("/files/pagina.htm"), 200, "OK", rt::Value(kPage)},
                                         {url("/status/404"), 404, "Not Found", rt::Value("status page")},
                                         {url("/slow"), 999, sendFailure, rt::Value()},
                                         {url("/truncated"), 999, sendFailure, rt::Value()},
                                         {"http//sem-dois-pontos", 999, sendFailure, rt::Value()}}) {
    rt::Value r = getInfoWeb(c.address);
    EXPECT_EQ(keysOf(r), (std::vector<std::string>{"nStatus", "cStatus", "xResposta"})) << c.address;
    EXPECT_EQ(at(r, "nStatus").asInt(), c.status) << c.address;
    EXPECT_EQ(at(r, "cStatus").text(), c.statusText) << c.address;
    EXPECT_EQ(at(r, "xResposta").isNil(), c.body.isNil()) << c.address;
    if (!c.body.isNil()) {
      EXPECT_EQ(at(r, "xResposta").text(), c.body.text()) << c.address;
    }
  }
  // The sending failures went to the error log with their address.
  const std::string log = file("ERRO.LOG");
  EXPECT_NE(log.find(url("/slow")), std::string::npos);
  EXPECT_NE(log.find("http//sem-dois-pontos"), std::string::npos);
}

TEST_F(WebAlertTest, AFailedServiceCallIsShownWhenAsked) {
  ScopedEnv env(Vars{});
  const std::string address = url("/status/404");
  EXPECT_THROW(getInfoWeb(address, true), rt::QuitRequest);
  EXPECT_EQ(alertText(), "Atenção! / Erro de acesso: 404-Not Found / "_cp850.str() + address);
}

TEST_F(WebDownloadTest, TheProxySettingsChooseTheWay) {
  const std::string address = url("/files/pagina.htm");
  auto status = [&] { return at(getInfoWeb(address), "nStatus").asInt(); };
  auto writeCfg = [&](const std::string& text) { testsupport::writeFile(folder_.dir() / "PROXY.CFG", text); };
  {
    // Mode "3" (no file): the system's proxy; one on a closed port makes the request fail.
    ScopedEnv env(Vars{{"http_proxy", "http://127.0.0.1:1"}});
    EXPECT_EQ(status(), 999);
    EXPECT_TRUE(useProxy());
  }
  {
    ScopedEnv env(Vars{{"http_proxy", "http://127.0.0.1:1"}, {"no_proxy", "127.0.0.1"}});
    EXPECT_EQ(status(), 200);
  }
  {
    ScopedEnv env(Vars{});
    EXPECT_EQ(status(), 200);
    EXPECT_FALSE(useProxy());
    EXPECT_FALSE(rt::registry().call("UTILIZAPROXY").logical());
  }
  {
    // Mode "2": direct, whatever the environment says.
    ScopedEnv env(Vars{{"http_proxy", "http://127.0.0.1:1"}});
    writeCfg("PROXY=2\r\n");
    EXPECT_EQ(status(), 200);
    EXPECT_FALSE(useProxy());
  }
  {
    // Mode "1": the host and port stored; the test server stands in for the proxy and logs the
    // whole address it was asked for.
    ScopedEnv env(Vars{});
    writeCfg("PROXY=1\r\nPROXY_IP=127.0.0.1\r\nPROXY_PORTA=" + std::to_string(server_->port()) + "\r\n");
    EXPECT_TRUE(useProxy());
    rt::Value r = getInfoWeb("http://servidor.invalid/files/pagina.htm");
    EXPECT_EQ(at(r, "nStatus").asInt(), 404);  // the server is no proxy: it does not know the path
    EXPECT_NE(server_->requests().find("http://servidor.invalid/files/pagina.htm\n"), std::string::npos);
  }
}

TEST_F(WebDownloadTest, DownloadFileWritesTheBodyUnderTheAddressesName) {
  ScopedEnv env(Vars{});
  EXPECT_EQ(downloadFile(url("/files/pagina.htm"), rt::Value(), true, false).text(), "pagina.htm");
  EXPECT_EQ(file("pagina.htm"), kPage);
  EXPECT_EQ(downloadFile(url("/files/NOTA.TXT"), rt::Value("copia.txt"), false, false).text(), "copia.txt");
  EXPECT_FALSE(exists("copia.txt"));
  // Not 200: the second argument as it came.
  EXPECT_TRUE(downloadFile(url("/status/404"), rt::Value(), true, false).isNil());
  EXPECT_EQ(downloadFile(url("/status/404"), rt::Value("x.txt"), true, false).text(), "x.txt");
  // By name, with the ignored third argument in its place.
  std::vector<rt::Value> args{rt::Value(url("/files/pagina.htm")), rt::Value("P.HTM"), rt::Value(), rt::Value(true),
                              rt::Value(false)};
  EXPECT_EQ(rt::registry().call("DOWNLOADFILE", args).text(), "P.HTM");
  EXPECT_EQ(file("P.HTM"), kPage);
}

TEST_F(WebDownloadTest, PageHtmlComesBackOrTheFailureIsLogged) {
  EXPECT_EQ(pageHtml(url("/files/pagina.htm"), false), kPage);
  EXPECT_EQ(rt::registry().call("IEDOWNLOAD", {rt::Value(url("/files/pagina.htm"))}).text(), kPage);
  int line = 0;
  {
    RT_FRAME("TESTE.PRG", "CHAMADOR");
    line = __LINE__ - 1;
    EXPECT_EQ(pageHtml(url("/status/404"), false), "");
  }
  // After the log's own header: the message, then the routines from the caller outwards.
  const std::string log = file("erro.log");
  const std::string tail = "Error ao acessar Internet Explorer;(Not Found 404)\r\n------Rotinas-------\r\nTESTE->CHAMADOR(" +
                           std::to_string(line) + ")\r\n";
  EXPECT_TRUE(log.ends_with(tail)) << log;
}

}  // namespace
}  // namespace web
