#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "lib/ui/screen_fixture_for_tests.h"
#include "lib/web/proxy_dialog.h"
#include "lib/web/proxy_settings.h"
#include "lib/web/web_download.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tiny_proxy.h"
#include "tests/support/web_server.h"

namespace web {
namespace {

const std::string kKey = "Chave#7-da-instalacao";
// tinyproxy's BasicAuth takes letters, digits and a few marks ("@" is refused).
const std::string kPassword = "s3nh4-Proxy";
const std::string kPage = "<html><body><p>Pela via</p></body></html>";

// No proxy variable of the environment reaches a test unless it sets one.
class NoProxyEnvironment {
 public:
  NoProxyEnvironment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      vars_.push_back(std::make_unique<testsupport::ScopedEnv>(name));
      vars_.back()->set(nullptr);
    }
  }
  void set(const std::string& name, const std::string& value) {
    vars_.push_back(std::make_unique<testsupport::ScopedEnv>(name));
    vars_.back()->set(value.c_str());
  }

 private:
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> vars_;
};

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::variables().set("_WEBTIMEOUT", rt::Value(5)); }
  void TearDown() override { rt::variables().erase("_WEBTIMEOUT"); }
  void writeCfg(const std::string& text) { testsupport::writeFile(folder_.dir() / "PROXY.CFG", text); }
  void installKey(const std::string& key) {
    testsupport::writeFile(folder_.dir() / "cookie.sys", "CHAVE_PROXY=" + key + "\r\n");
  }
  std::string file(const std::string& name) const {
    return std::filesystem::exists(folder_.dir() / name) ? testsupport::readFile(folder_.dir() / name) : "";
  }
  // PROXY.CFG of mode "1" with the password sealed under the installed key.
  void writeModeOne(const std::string& host, int port, const std::string& user, const std::string& password) {
    SealedPassword sealed = sealProxyPassword(password);
    ASSERT_EQ(sealed.problem, "");
    writeCfg("PROXY=1\r\nPROXY_IP=" + host + "\r\nPROXY_PORTA=" + std::to_string(port) +
             "\r\nPROXY_USUARIO=" + user + "\r\nPROXY_SENHA=" + sealed.stored + "\r\n");
  }

  NoProxyEnvironment env_;
  ui::testing::DialogFolderFixture folder_{""};
};

TEST_F(ProxyTest, TheStoredPasswordIsSealedAndOpensOnlyWithTheInstallationsKey) {
  installKey(kKey);
  writeModeOne("10.0.0.1", 3128, "ana", kPassword);
  const std::string stored = file("PROXY.CFG");
  EXPECT_EQ(stored.find(kPassword), std::string::npos);
  EXPECT_EQ(stored.find("s3nh"), std::string::npos);
  EXPECT_TRUE(
      std::regex_match(stored, std::regex("PROXY=1\r\nPROXY_IP=10\\.0\\.0\\.1\r\nPROXY_PORTA=3128\r\n"
                                          "PROXY_USUARIO=ana\r\nPROXY_SENHA=AG1:[A-Za-z0-9+/]+=*\r\n")))
      << stored;

  ProxySettings s = loadProxySettings();
  EXPECT_TRUE(s.use);
  EXPECT_EQ(s.host, "10.0.0.1");
  EXPECT_EQ(s.port, "3128");
  EXPECT_EQ(s.user, "ana");
  EXPECT_EQ(s.password, kPassword);
  EXPECT_EQ(s.passwordProblem, "");
  EXPECT_EQ(file("ERRO.LOG"), "");
}

TEST_F(ProxyTest, AWrongMissingOrShortKeyOrADamagedValueGivesAReasonAndNoPassword) {
  installKey(kKey);
  writeModeOne("10.0.0.1", 3128, "ana", kPassword);
  const std::string good = file("PROXY.CFG");
  std::string damaged = good;
  const std::size_t at = damaged.find("AG1:") + 20;
  damaged[at] = damaged[at] == 'Q' ? 'R' : 'Q';
  const std::string wrongKey =
      "A senha do proxy gravada em PROXY.CFG não abre com a chave configurada (outra chave, "
      "ou o arquivo foi alterado); informe a senha de novo"_cp850.str();
  struct Case {
    std::string cookie;  // "" = no settings file
    std::string cfg;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"CHAVE_PROXY=Outra#chave\r\n", good, wrongKey},
      {"CHAVE_PROXY=" + kKey + "\r\n", damaged, wrongKey},
      {"CHAVE_PROXY=" + kKey + "\r\n", "PROXY=1\r\nPROXY_USUARIO=ana\r\nPROXY_SENHA=" + kPassword + "\r\n",
       "A senha do proxy gravada em PROXY.CFG não está no formato cifrado desta versão; informe a senha de novo"_cp850
           .str()},
      {"", good,
       "A chave da senha do proxy não está configurada (ARQUIVO_CHAVE_PROXY ou CHAVE_PROXY); a senha gravada "
       "em "
       "PROXY.CFG não pode ser lida"_cp850.str()},
      {"CHAVE_PROXY=curta\r\n", good,
       "A chave da senha do proxy tem menos de 7 caracteres; a senha gravada em PROXY.CFG não pode ser lida"_cp850
           .str()},
      {"ARQUIVO_CHAVE_PROXY=/nao/existe/proxy.key\r\nCHAVE_PROXY=" + kKey + "\r\n", good,
       "O arquivo da chave da senha do proxy (/nao/existe/proxy.key) não pôde ser lido; a senha gravada em "
       "PROXY.CFG "
       "não pode ser lida"_cp850.str()},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder_.dir() / "cookie.sys");
    std::filesystem::remove(folder_.dir() / "ERRO.LOG");
    if (!c.cookie.empty()) testsupport::writeFile(folder_.dir() / "cookie.sys", c.cookie);
    writeCfg(c.cfg);
    ProxySettings s = loadProxySettings();
    EXPECT_EQ(s.passwordProblem, c.problem) << c.cookie;
    EXPECT_EQ(s.password, "") << c.cookie;
    EXPECT_EQ(s.user, "ana");
    // The reason is logged, never the password (the clear one of the foreign value included).
    const std::string log = file("ERRO.LOG");
    EXPECT_TRUE(log.ends_with(c.problem + "\r\n")) << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos);
  }
}

TEST_F(ProxyTest, AKeyFileIsTakenBeforeTheKeySetting) {
  testsupport::TempDir keys;
  testsupport::writeFile(keys / "proxy.key", kKey + "\r\nlinha ignorada\r\n");
  testsupport::writeFile(folder_.dir() / "cookie.sys", "CHAVE_PROXY=Outra#chave\r\nARQUIVO_CHAVE_PROXY=" +
                                                           (keys / "proxy.key").string() + "\r\n");
  ProxyKey key = proxyKey();
  ASSERT_TRUE(key.key.has_value()) << key.problem;
  EXPECT_EQ(*key.key, kKey);
}

TEST_F(ProxyTest, TheObjectAnswersItsMessagesAndReadsTheModes) {
  installKey(kKey);
  auto object = [] { return rt::newObject("TCFGPROXY"); };
  auto var = [](const rt::Value& o, const char* name) { return rt::send(o, name); };

  // A new object before New: the defaults, in the class's order.
  rt::Value fresh = rt::registry().call("TCFGPROXY");
  ASSERT_NE(rt::instanceOf(fresh), nullptr);
  EXPECT_EQ(rt::instanceOf(fresh)->cls().varNames(),
            (std::vector<std::string>{"USARPROXY", "IP", "PORTA", "USUARIO", "SENHA", "ARQUIVO"}));
  EXPECT_EQ(rt::send(fresh, "CLASSNAME").text(), "tCfgProxy");
  EXPECT_FALSE(var(fresh, "USARPROXY").logical());
  EXPECT_EQ(var(fresh, "ARQUIVO").text(), "PROXY.CFG");

  // Mode "3" with no proxy variable: no proxy; with one, its host and port.
  EXPECT_FALSE(var(object(), "USARPROXY").logical());
  EXPECT_FALSE(rt::registry().call("UTILIZAPROXY").logical());
  {
    NoProxyEnvironment env;
    env.set("http_proxy", "http://proxy.empresa.invalid:8080");
    rt::Value o = object();
    EXPECT_TRUE(var(o, "USARPROXY").logical());
    EXPECT_EQ(var(o, "IP").text(), "proxy.empresa.invalid");
    EXPECT_EQ(var(o, "PORTA").text(), "8080");
    EXPECT_TRUE(rt::registry().call("UTILIZAPROXY").logical());
    writeCfg("PROXY=2\r\n");
    rt::Value direct = object();
    EXPECT_FALSE(var(direct, "USARPROXY").logical());
    EXPECT_EQ(var(direct, "IP").text(), "");
    EXPECT_TRUE(rt::send(direct, "GETPROXYSO").logical());
    EXPECT_EQ(var(direct, "IP").text(), "proxy.empresa.invalid");
    EXPECT_FALSE(rt::registry().call("UTILIZAPROXY").logical());
  }
  // Mode "1" from another settings file given to New.
  testsupport::writeFile(folder_.dir() / "OUTRO.CFG", "");
  writeModeOne("10.1.1.1", 8080, "bia", kPassword);
  std::filesystem::rename(folder_.dir() / "PROXY.CFG", folder_.dir() / "OUTRO.CFG");
  rt::Value o = rt::newObject("TCFGPROXY", {rt::Value("OUTRO.CFG")});
  EXPECT_TRUE(var(o, "USARPROXY").logical());
  EXPECT_EQ(var(o, "IP").text(), "10.1.1.1");
  EXPECT_EQ(var(o, "PORTA").text(), "8080");
  EXPECT_EQ(var(o, "USUARIO").text(), "bia");
  EXPECT_EQ(var(o, "SENHA").text(), kPassword);
  EXPECT_EQ(var(o, "ARQUIVO").text(), "OUTRO.CFG");
  EXPECT_FALSE(rt::send(o, "GETPROXYSO").logical());  // no system proxy: IP and PORTA stay
  EXPECT_EQ(var(o, "IP").text(), "10.1.1.1");
}

// The proxy's host name as the stored settings give it. Wine's WinHTTP takes a proxy at the
// web server's own address (both 127.0.0.1) for none and goes direct, so there the same proxy
// is named localhost.
#ifdef _WIN32
constexpr const char* kProxyHost = "localhost";
#else
constexpr const char* kProxyHost = "127.0.0.1";
#endif

// A real proxy between the client and the local web server: tinyproxy with Basic
// authentication. What passed through it is told by its own log and by the Via header the web
// server saw, which only a proxy adds.
class ThroughProxyTest : public ProxyTest {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir;
    testsupport::writeFile(*root_ / "pagina.htm", kPage);
    server_ = new testsupport::WebServer(root_->str());
    proxyDir_ = new testsupport::TempDir;
    proxy_ = new testsupport::TinyProxy(proxyDir_->str(), "ana", kPassword);
  }
  static void TearDownTestSuite() {
    delete proxy_;
    delete proxyDir_;
    delete server_;
    delete root_;
  }
  static std::string via() { return server_->proxiedRequests(); }
  static int status(const rt::Value& result) {
    return static_cast<int>(result.hsh().find(rt::Value("nStatus"))->asInt());
  }
  static testsupport::TempDir* root_;
  static testsupport::WebServer* server_;
  static testsupport::TempDir* proxyDir_;
  static testsupport::TinyProxy* proxy_;
};
testsupport::TempDir* ThroughProxyTest::root_ = nullptr;
testsupport::WebServer* ThroughProxyTest::server_ = nullptr;
testsupport::TempDir* ThroughProxyTest::proxyDir_ = nullptr;
testsupport::TinyProxy* ThroughProxyTest::proxy_ = nullptr;

TEST_F(ThroughProxyTest, ModeOneSendsTheStoredUserAndPasswordToTheProxy) {
  installKey(kKey);
  writeModeOne(kProxyHost, proxy_->port(), "ana", kPassword);
  const std::string address = server_->url("/files/pagina.htm?modo=1");
  rt::Value r = getInfoWeb(address);
  EXPECT_EQ(status(r), 200);
  EXPECT_EQ(r.hsh().find(rt::Value("xResposta"))->text(), kPage);
  EXPECT_NE(proxy_->log().find("GET " + address + " HTTP/1.1"), std::string::npos) << proxy_->log();
  EXPECT_NE(via().find("/files/pagina.htm?modo=1\t1.0 ampliar-teste (tinyproxy/"), std::string::npos)
      << via();

  // DOWNLOADFILE takes the same way and writes the body.
  EXPECT_EQ(downloadFile(server_->url("/files/pagina.htm?modo=arquivo"), rt::Value("PAGINA.HTM"), true, false)
                .text(),
            "PAGINA.HTM");
  EXPECT_EQ(file("PAGINA.HTM"), kPage);
  EXPECT_NE(via().find("/files/pagina.htm?modo=arquivo\t"), std::string::npos) << via();
}

TEST_F(ThroughProxyTest, AWrongOrUnreadablePasswordIsRefusedByTheProxy) {
  installKey(kKey);
  writeModeOne(kProxyHost, proxy_->port(), "ana", "errada!");
  rt::Value r = getInfoWeb(server_->url("/files/pagina.htm?modo=errada"));
  // tinyproxy 1.11 answers refused credentials with 401.
  EXPECT_EQ(status(r), 401);
  EXPECT_EQ(via().find("modo=errada"), std::string::npos);

  // The right password under another key: it cannot be read, so the user goes alone.
  writeModeOne(kProxyHost, proxy_->port(), "ana", kPassword);
  installKey("Outra#chave");
  r = getInfoWeb(server_->url("/files/pagina.htm?modo=semchave"));
  EXPECT_EQ(status(r), 401);
  EXPECT_EQ(via().find("modo=semchave"), std::string::npos);
}

TEST_F(ThroughProxyTest, ModeThreeTakesTheProxyOfTheEnvironment) {
  NoProxyEnvironment env;
  env.set("http_proxy", "http://ana:" + kPassword + "@127.0.0.1:" + std::to_string(proxy_->port()));
  rt::Value r = getInfoWeb(server_->url("/files/pagina.htm?modo=3"));
  EXPECT_EQ(status(r), 200);
  EXPECT_NE(via().find("/files/pagina.htm?modo=3\t"), std::string::npos) << via();
  // Mode "2" goes direct even so.
  writeCfg("PROXY=2\r\n");
  r = getInfoWeb(server_->url("/files/pagina.htm?modo=2"));
  EXPECT_EQ(status(r), 200);
  EXPECT_EQ(via().find("modo=2"), std::string::npos);
  EXPECT_NE(server_->requests().find("/files/pagina.htm?modo=2\n"), std::string::npos);
}

// An https address goes through the proxy as a tunnel (CONNECT), with the proxy's credentials,
// and the certificate is still checked at the far end: the test server's own certificate is
// self-signed, so the reply is refused after the tunnel was made and no request reaches it.
TEST_F(ThroughProxyTest, AnHttpsAddressIsTunnelledAndItsCertificateStillChecked) {
  testsupport::TempDir tlsRoot;
  testsupport::writeFile(tlsRoot / "pagina.htm", kPage);
  testsupport::WebServer tlsServer(tlsRoot.str(), /*tls=*/true);
  installKey(kKey);
  writeModeOne(kProxyHost, proxy_->port(), "ana", kPassword);
  rt::Value r = getInfoWeb(tlsServer.url("/files/pagina.htm?modo=tunel"));
  EXPECT_EQ(status(r), 999);  // sending failed: the certificate was refused
  EXPECT_TRUE(r.hsh().find(rt::Value("xResposta"))->isNil());
  EXPECT_NE(proxy_->log().find("CONNECT 127.0.0.1:" + std::to_string(tlsServer.port()) + " HTTP/1.1"),
            std::string::npos)
      << proxy_->log();
  EXPECT_EQ(tlsServer.requests().find("modo=tunel"), std::string::npos) << tlsServer.requests();
}

// ---- The dialog ----------------------------------------------------------------------------

const std::string kUp = "\x1b[A";
const char kLook = ui::testing::kLook;

std::string rowOf(const std::string& snapshot, int r) {
  return snapshot.substr(static_cast<std::size_t>(r) * 82, 80);
}

// An 80-column row with texts at the columns given.
std::string line(std::vector<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  for (auto& [col, text] : texts) row.replace(static_cast<std::size_t>(col), text.size(), text);
  return row;
}
const std::string kSide = "\xB3";

class ProxyDialogTest : public ProxyTest {
 protected:
  // Runs CfgProxy on a fresh object with the keys given; true when stored.
  bool run(const std::string& keys, rt::Value* object = nullptr) {
    screen_.reset();  // the old screen's end resets the screen: before the new one is made
    screen_ = std::make_unique<ui::testing::ScreenFixture>(keys);
    screen_->snapshotOnKey();
    rt::Value o = rt::newObject("TCFGPROXY");
    bool stored = false;
    std::string raised;
    rt::ErrorHandler previous = rt::installErrorHandler([&raised](rt::ErrorRecord& r) {
      raised += r.summary() + "\n";
      return rt::HandlerAnswer::fallBack();
    });
    try {
      stored = rt::send(o, "CFGPROXY").logical();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the dialog failed: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "the dialog ended the run: " << screen_->backend().errors();
    }
    rt::installErrorHandler(previous);
    EXPECT_EQ(raised, "");
    if (object) *object = o;
    return stored;
  }
  std::string shown(int r) const { return rowOf(screen_->snapshotText(), r); }
  std::unique_ptr<ui::testing::ScreenFixture> screen_;
};

TEST_F(ProxyDialogTest, ModeOneIsChosenFromTheListAndStoredWithTheSealedPassword) {
  installKey(kKey);
  // The list opened with Space and moved from "Padrao Windows" up to "Sim"; host, port (its
  // four digits move on by themselves), user; a look at the screen; then the password.
  rt::Value o;
  ASSERT_TRUE(run(" " + kUp + kUp + "\r" + "127.0.0.1\r" + "3128" + "ana\r" + kLook + kPassword + "\r", &o));

  // While the password is asked: the window with its labels and the values typed.
  EXPECT_EQ(shown(10), line({{20, "\xDA" + std::string(20, '\xC4') + "Configurações de Proxy"_cp850.str() +
                                      std::string(2, '\xC4') + "\xBF"}}));
  EXPECT_EQ(shown(11), line({{20, kSide}, {21, "Usar Proxy :"}, {34, "Sim (Especificar)"}, {65, kSide}}));
  EXPECT_EQ(shown(12), line({{20, kSide}, {65, kSide}}));
  EXPECT_EQ(
      shown(13),
      line({{20, kSide}, {21, "     IP:"}, {30, "127.0.0.1"}, {46, "Porta :"}, {54, "3128"}, {65, kSide}}));
  EXPECT_EQ(shown(14), line({{20, kSide}, {21, "Usuario:"}, {30, "ana"}, {65, kSide}}));
  EXPECT_EQ(shown(15), line({{20, kSide}, {21, "  Senha:"}, {65, kSide}}));
  EXPECT_EQ(shown(17), line({{20, "\xC0" + std::string(44, '\xC4') + "\xD9"}}));

  const std::string stored = file("PROXY.CFG");
  EXPECT_EQ(stored.find(kPassword), std::string::npos);
  EXPECT_TRUE(
      std::regex_match(stored, std::regex("PROXY=1\r\nPROXY_IP=127\\.0\\.0\\.1\r\nPROXY_PORTA=3128\r\n"
                                          "PROXY_USUARIO=ana\r\nPROXY_SENHA=AG1:[A-Za-z0-9+/]+=*\r\n")))
      << stored;
  EXPECT_EQ(rt::send(o, "SENHA").text(), kPassword);
  EXPECT_TRUE(rt::send(o, "USARPROXY").logical());
  EXPECT_EQ(rt::send(o, "IP").text(), "127.0.0.1");
  EXPECT_EQ(loadProxySettings().password, kPassword);

  // Opened again: the mode kept with Enter, then a look from the host field and Esc. The
  // password shows as one "*" a character, in the input colour; nothing changes.
  ASSERT_FALSE(run(std::string("\r") + kLook + "\x1b"));
  EXPECT_EQ(shown(11), line({{20, kSide}, {21, "Usar Proxy :"}, {34, "Sim (Especificar)"}, {65, kSide}}));
  EXPECT_EQ(shown(15),
            line({{20, kSide}, {21, "  Senha:"}, {30, std::string(kPassword.size(), '*')}, {65, kSide}}));
  EXPECT_EQ(screen_->snapshotCell(15, 30).attr, scr::screen().enhancedAttr());
  EXPECT_EQ(file("PROXY.CFG"), stored);
  EXPECT_EQ(screen_->row(15), std::string(80, ' '));  // the screen is back
}

TEST_F(ProxyDialogTest, AStoredPasswordThatDoesNotOpenIsAskedAgain) {
  installKey(kKey);
  writeModeOne("127.0.0.1", 3128, "ana", kPassword);
  installKey("Outra#chave");
  // The reason is shown first; then the mode kept, and the password typed again.
  ASSERT_TRUE(run(std::string(1, kLook) + "\r" + "\r" + "\r" + "\r" + "\r" + "nova-senha\r"));
  EXPECT_EQ(
      screen_->dialogRows(),
      (std::vector<std::string>{"A senha do proxy gravada em PROXY.CFG não abre com a chave"_cp850.str(),
                                "configurada (outra chave, ou o arquivo foi alterado)",
                                "informe a senha de novo", "", "Ok"}));
  EXPECT_EQ(loadProxySettings().password, "nova-senha");
}

TEST_F(ProxyDialogTest, WithoutAKeyThePasswordIsNotStoredAndTheDialogSaysWhy) {
  // The keys run out at the alert: its text is kept in the notice.
  screen_ = std::make_unique<ui::testing::ScreenFixture>(" " + kUp + kUp + "\r" + "10.0.0.9\r" + "8080" +
                                                         "ana\r" + kPassword + "\r");
  rt::Value o = rt::newObject("TCFGPROXY");
  EXPECT_THROW(rt::send(o, "CFGPROXY"), rt::QuitRequest);
  EXPECT_EQ(
      screen_->backend().errors(),
      "Fim da entrada: o programa esperava uma tecla e a entrada padrão terminou. (A senha do proxy não foi "
      "gravada / A chave da senha do proxy não está configurada (ARQUIVO_CHAVE_PROXY ou CHAVE_PROXY))\n"_cp850
          .str());
  // The mode was stored before the password was asked; nothing of the password.
  EXPECT_EQ(file("PROXY.CFG"), "PROXY=1\r\n");
}

TEST_F(ProxyDialogTest, ModesTwoAndThreeStoreOnlyTheMode) {
  writeCfg("PROXY=1\r\nPROXY_IP=10.0.0.1\r\n");
  // From "Sim" down to "Não": the address fields cannot be entered.
  EXPECT_FALSE(run(std::string(" ") + "\x1b[B" + "\r"));
  EXPECT_EQ(file("PROXY.CFG"), "PROXY=2\r\nPROXY_IP=10.0.0.1\r\n");
  EXPECT_FALSE(run(std::string(" ") + "\x1b[B" + "\r"));
  EXPECT_EQ(file("PROXY.CFG"), "PROXY=3\r\nPROXY_IP=10.0.0.1\r\n");
}

}  // namespace
}  // namespace web
