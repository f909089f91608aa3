// PERMITIRACESSO against real folders, a real local web server and small scripts standing in
// for the remote-support program.
#include "lib/os/remote_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "lib/os/launch_test_support.h"
#include "platform/os/file_digest.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/web_server.h"

namespace los {
namespace {

using testing::kLook;
using testing::LaunchFixture;

// A stand-in for the remote-support program: a script that writes "<tag>" to <folder>/ran.args.
std::string programScript(const std::string& folder, const std::string& tag) {
  // The line is written to a temporary name and then moved onto ran.args, so a check for ran.args
  // never sees a half-written line. The tag and folder go inside single quotes as they are.
  return "#!/bin/sh\nprintf '" + tag + "\\n' > '" + folder + "/ran.args.tmp'\n/bin/mv '" + folder + "/ran.args.tmp' '" +
         folder + "/ran.args'\n";
}

// Gives the lowercase form the digest setting takes: two digits per byte, high half first, so a
// digest of 32 bytes gives 64 digits.
std::string hex(const os::Sha256& d) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : d) out += kDigits[b >> 4], out += kDigits[b & 15];
  return out;
}

// The last line written to ERRO.LOG ("" when there is no log).
std::string lastLogLine(const LaunchFixture& f) {
  // Drops one trailing CRLF, then keeps what follows the last CRLF left. For example "A\r\nB\r\n"
  // becomes "A\r\nB" and then "B"; a log of one line without a break is returned whole.
  if (!std::filesystem::exists(f.path("ERRO.LOG"))) return "";
  std::string log = testsupport::readFile(f.path("ERRO.LOG"));
  if (log.size() >= 2 && log.ends_with("\r\n")) log.resize(log.size() - 2);
  std::size_t start = log.rfind("\r\n");
  return start == std::string::npos ? log : log.substr(start + 2);
}

// True only when every row is all spaces, which means each box that was opened put back the blank
// screen beneath it.
bool screenIsBlank() {
  for (int r = 0; r < scr::kRows; ++r)
    if (scr::screen().rowText(r) != std::string(scr::kCols, ' ')) return false;
  return true;
}

// Only the ".EXX" ending becomes ".EXE", in any letter case. The query after the file name is
// dropped and the rest of the name keeps its case. Any other ending is left as it is.
TEST(RemoteSupport, TheProgramNameComesFromTheAddress) {
  EXPECT_EQ(remoteSupportProgramName("https://host/arquivos/RA_Z3.EXX"), "RA_Z3.EXE");
  EXPECT_EQ(remoteSupportProgramName("http://host/a/ra_z3.exx?v=2"), "ra_z3.EXE");
  EXPECT_EQ(remoteSupportProgramName("http://host/a/OUTRO.ZIP"), "OUTRO.ZIP");
}

TEST(RemoteSupport, DigestsAreReadAndComparedExactly) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "abc", "abc");
  rt::Result<os::Sha256> abc = os::fileSha256((dir / "abc").string());
  ASSERT_TRUE(abc.isOk());
  // The published SHA-256 of "abc".
  const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(hex(*abc), kAbc);
  // Spaces around the digits, uppercase letters and a trailing CRLF are all accepted, as a
  // settings line can carry them.
  ASSERT_TRUE(os::parseSha256(" BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\r\n"));
  EXPECT_TRUE(os::sameDigest(*os::parseSha256(kAbc), *abc));
  std::string other = kAbc;
  // Changes only the last digit, from 'd' to 'c', so the two digests differ in a single position.
  other.back() = 'c';
  EXPECT_FALSE(os::sameDigest(*os::parseSha256(other), *abc));
  // Rejected in turn: empty, 63 digits, 65 digits, and a letter that is not a hexadecimal digit.
  for (std::string bad : {std::string(""), kAbc.substr(1), kAbc + "0", "g" + kAbc.substr(1)})
    EXPECT_FALSE(os::parseSha256(bad)) << bad;
  EXPECT_FALSE(os::fileSha256((dir / "none").string()).isOk());
}

// A copy in a folder of PATH is started as it is, without a download.
TEST(RemoteSupport, ACopyInPathRunsWithoutDownloading) {
  LaunchFixture f;
  testsupport::TempDir tools;
  // The lowercase name on disk shows that the search ignores letter case.
  testsupport::writeFile(tools / "ra_z3.exe", programScript(f.dir().str(), "do PATH"));
  ::chmod((tools / "ra_z3.exe").c_str(), 0755);
  testsupport::ScopedEnv path("PATH");
  // A folder that does not exist comes first in PATH, so the search must skip it and go on to the
  // next folder.
  path.set(("/nao/existe:" + tools.str()).c_str());
  testsupport::ScopedEnv comspec("COMSPEC");
  // With COMSPEC cleared, the root of its drive cannot offer a copy.
  comspec.set(nullptr);

  rt::registry().call("PERMITIRACESSO");
  EXPECT_EQ(f.argsOf("ran"), "do PATH\n");
  // The copy found is run where it is; nothing is placed in the current folder.
  EXPECT_FALSE(std::filesystem::exists(f.path("RA_Z3.EXE")));
  EXPECT_TRUE(screenIsBlank()) << "every box closed";
  // An empty last line means nothing reached ERRO.LOG, because there is no log.
  EXPECT_EQ(lastLogLine(f), "");
}

class RemoteSupportDownload : public ::testing::Test {
 protected:
  // One web server serves every test of the suite from root_. It is deleted before the folder it
  // serves.
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir;
    server_ = new testsupport::WebServer(root_->str());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete root_;
  }
  // Serves `body` as the program and writes the settings file of the current folder.
  void publish(const LaunchFixture& f, const std::string& body, const std::string& digestLine) {
    // The digest line is appended as given, so "" leaves the digest unconfigured. cookie.sys is
    // the settings file read from the current folder.
    testsupport::writeFile(*root_ / "RA_Z3.EXX", body);
    testsupport::writeFile(f.dir() / "cookie.sys",
                           std::string(kRemoteSupportServerSetting) + "=" + server_->url() + "/\r\n" + digestLine);
  }
  static testsupport::TempDir* root_;
  static testsupport::WebServer* server_;
  // Restores PATH when each test ends.
  testsupport::ScopedEnv path_{"PATH"};
};
testsupport::TempDir* RemoteSupportDownload::root_ = nullptr;
testsupport::WebServer* RemoteSupportDownload::server_ = nullptr;

TEST_F(RemoteSupportDownload, AVerifiedDownloadIsKeptAndStarted) {
  LaunchFixture f;
  // PATH holds only the test's own folder, so no copy elsewhere on the machine can be found and a
  // download is needed.
  path_.set(f.dir().str().c_str());
  const std::string body = programScript(f.dir().str(), "baixado");
  testsupport::writeFile(f.dir() / "expected", body);
  // The expected digest comes from the same file hashing that is used on the download. The file is
  // then removed so that it is not found as a copy.
  const std::string digest = hex(*os::fileSha256(f.path("expected")));
  std::filesystem::remove(f.path("expected"));
  publish(f, body, std::string(kRemoteSupportDigestSetting) + "=" + digest + "\r\n");

  rt::registry().call("PERMITIRACESSO");
  EXPECT_EQ(f.argsOf("ran"), "baixado\n");
  EXPECT_EQ(testsupport::readFile(f.path("RA_Z3.EXE")), body);
  // After a matching digest, the temporary download has become RA_Z3.EXE.
  EXPECT_FALSE(std::filesystem::exists(f.path("RA_Z3.EXE.tmp")));
  // The server's request log ends each requested path with a newline.
  EXPECT_NE(server_->requests().find("/arquivos/RA_Z3.EXX\n"), std::string::npos) << server_->requests();
  EXPECT_TRUE(screenIsBlank());
  EXPECT_EQ(lastLogLine(f), "");

  // The next time the checked copy in the current folder is found: no second download.
  std::filesystem::remove(f.path("ran.args"));
  const std::string before = server_->requests();
  rt::registry().call("PERMITIRACESSO");
  EXPECT_EQ(f.argsOf("ran"), "baixado\n");
  EXPECT_EQ(server_->requests(), before);
}

// What is not run, and why: each case leaves no program behind, logs the reason and tells the
// user (the first alert on screen is read).
TEST_F(RemoteSupportDownload, ADownloadThatCannotBeTrustedIsNotRun) {
  struct Case {
    const char* name;
    bool serverSet;
    std::string digestLine;
    std::string served;  // "" = the address given leads nowhere
    std::string logLine;
    std::string alertFirstRow;
    bool asksServer;
  } cases[] = {
      {"digest of another program", true, std::string(kRemoteSupportDigestSetting) + "=" + std::string(64, 'a') + "\r\n",
       "#!/bin/sh\n", "Acesso remoto: " + server_->url() + "/arquivos/RA_Z3.EXX baixado não confere com o resumo SHA-256 configurado; não executado"_cp850.str(),
       "O programa de acesso remoto baixado", true},
      {"no digest configured", true, "", "#!/bin/sh\n",
       "Acesso remoto: " + server_->url() + "/arquivos/RA_Z3.EXX não executado: o resumo SHA-256 do programa não está configurado (SHA256_ACESSOREMOTO)"_cp850.str(),
       "O programa de acesso remoto não pode ser verificado"_cp850.str(), false},
      {"a digest that is not one", true, std::string(kRemoteSupportDigestSetting) + "=abc\r\n", "#!/bin/sh\n",
       "Acesso remoto: " + server_->url() + "/arquivos/RA_Z3.EXX não executado: o resumo SHA-256 do programa não está configurado (SHA256_ACESSOREMOTO)"_cp850.str(),
       "O programa de acesso remoto não pode ser verificado"_cp850.str(), false},
      {"no server configured", false, "", "#!/bin/sh\n",
       "Acesso remoto: programa RA_Z3.EXE não encontrado e endereço de download não configurado (URL_ACESSOREMOTO)"_cp850.str(),
       "Programa de acesso remoto não encontrado"_cp850.str(), false},
  };
  for (const Case& c : cases) {
    // The look key makes the fixture record the first alert on screen, and Enter then closes it.
    LaunchFixture f(std::string(1, kLook) + "\r");
    path_.set(f.dir().str().c_str());
    publish(f, c.served, c.digestLine);
    // With the settings file gone, neither the server nor the digest is configured.
    if (!c.serverSet) std::filesystem::remove(f.path("cookie.sys"));
    const std::string before = server_->requests();

    rt::registry().call("PERMITIRACESSO");
    EXPECT_FALSE(f.ran("ran")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(f.path("RA_Z3.EXE"))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(f.path("RA_Z3.EXE.tmp"))) << c.name;
    EXPECT_EQ(lastLogLine(f), c.logLine) << c.name;
    std::vector<std::string> rows = f.screen().dialogRows();
    ASSERT_FALSE(rows.empty()) << c.name;
    EXPECT_EQ(rows[0], c.alertFirstRow) << c.name;
    // Shows that a missing or malformed digest is caught before any request; only a digest that
    // does not match needs the download.
    EXPECT_EQ(server_->requests() != before, c.asksServer) << c.name;
    EXPECT_TRUE(screenIsBlank()) << c.name;
  }
}

// No copy anywhere and no network: the download's own alert, the box closes, nothing runs.
TEST_F(RemoteSupportDownload, NoNetworkShowsTheDownloadAlertAndRunsNothing) {
  LaunchFixture f(std::string(1, kLook) + "\r");
  path_.set(f.dir().str().c_str());
  // The digest is well formed, so the configuration check passes and the download to this address
  // is tried and gets no reply.
  testsupport::writeFile(f.dir() / "cookie.sys", std::string(kRemoteSupportServerSetting) + "=http://127.0.0.1:1\r\n" +
                                                      kRemoteSupportDigestSetting + "=" + std::string(64, '0') + "\r\n");
  rt::registry().call("PERMITIRACESSO");
  EXPECT_FALSE(f.ran("ran"));
  EXPECT_FALSE(std::filesystem::exists(f.path("RA_Z3.EXE")));
  EXPECT_FALSE(std::filesystem::exists(f.path("RA_Z3.EXE.tmp")));
  std::vector<std::string> rows = f.screen().dialogRows();
  ASSERT_FALSE(rows.empty()) << f.screen().snapshotText();
  // The alert comes from the download step itself, not from the digest check.
  EXPECT_EQ(rows[0], "Erro 0 !");  // the download's own alert: no reply at all
  EXPECT_EQ(lastLogLine(f), "Acesso remoto: o download de http://127.0.0.1:1/arquivos/RA_Z3.EXX não produziu o programa"_cp850.str());
  EXPECT_TRUE(screenIsBlank());
}

}  // namespace
}  // namespace los
