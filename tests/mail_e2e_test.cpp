// The mail and compression routines in the built program (rodar links the library as ampliar
// does): an archive checked by unzip and zipinfo, and the whole "Compactar e enviar" dialog
// driven by keys on standard input, handing the archive to a stand-in xdg-email on PATH.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/ampliar_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::readFile;
using testsupport::runBuiltProgram;
using testsupport::writeFile;
namespace fs = std::filesystem;

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::pair<int, std::string> shell(const std::string& line) {
  std::string out;
  FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A stand-in xdg-email in <dir>/bin that keeps its arguments and a copy of each attachment.
void putMailStandIn(const testsupport::TempDir& dir, testsupport::ScopedEnv& path) {
  fs::create_directories(dir / "bin");
  const std::string args = (dir / "xdg-email.args").string(), got = (dir / "recebido").string();
  writeFile(dir / "bin" / "xdg-email",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + quoted(args) + "\n/bin/mkdir -p " +
                quoted(got) + "\nprev=\nfor a in \"$@\"; do\n  if [ \"$prev\" = --attach ]; then /bin/cp \"$a\" " +
                quoted(got + "/") + "; fi\n  prev=\"$a\"\ndone\n");
  ::chmod((dir / "bin" / "xdg-email").c_str(), 0755);
  const char* old = std::getenv("PATH");
  path.set(((dir / "bin").string() + ":" + (old ? old : "/usr/bin:/bin")).c_str());
}

TEST(MailEndToEnd, CompactaWritesAnArchiveUnzipOpensWithThePassword) {
  testsupport::TempDir dir;
  writeFile(dir / "RIITEM.DBF", std::string(5000, 'r'));
  writeFile(dir / "MANUT.LOG", "log\r\n");
  auto r = runBuiltProgram("rodar", dir.path(),
                           "-e '_COMPACTA({\"RIITEM.DBF\", \"MANUT.LOG\"}, \"PACOTE\", \".\", \"20261215\", .T.)'", "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "./PACOTE.zip\n");
  const auto test = shell("unzip -t -P 20261215 " + quoted((dir / "PACOTE.zip").string()));
  EXPECT_EQ(test.first, 0) << test.second;
  const auto names = shell("zipinfo -1 " + quoted((dir / "PACOTE.zip").string()));
  EXPECT_EQ(names.second, "RIITEM.DBF\nMANUT.LOG\n");
  const std::string log = readFile(dir / "COMPACTA.LOG");
  EXPECT_EQ(log.substr(log.find("Executado")), "Executado compactacao\r\n1/2 RIITEM.DBF\r\n2/2 MANUT.LOG\r\n");
}

TEST(MailEndToEnd, TheDialogPacksByMaskAndHandsTheArchiveToTheMailProgram) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv path("PATH");
  putMailStandIn(dir, path);
  fs::create_directories(dir / "saida");
  writeFile(dir / "NOTA 1.TXT", "primeira");
  writeFile(dir / "NOTA2.TXT", "segunda");
  // Mask, Enter; Esc ends the list; "S" confirms; Down and Enter: the second choice (mail);
  // then a key once the mail is prepared, and the archive is deleted.
  auto r = runBuiltProgram("rodar", dir.path(), "-e '_ZIPMAIL(, \"ENVIO\", \"saida\", .F.)'",
                           "*.txt\\r\\033S\\033[B\\rx");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string archive = (dir / "saida" / "ENVIO.zip").string();
  EXPECT_EQ(readFile(dir / "xdg-email.args"), "--attach\n" + archive + "\n");
  EXPECT_FALSE(fs::exists(archive)) << "deleted once the mail was prepared";
  const std::string today = shell("date +%Y%m%d").second.substr(0, 8);
  const auto test = shell("unzip -t -P " + today + " " + quoted((dir / "recebido" / "ENVIO.zip").string()));
  EXPECT_EQ(test.first, 0) << test.second;
  const auto names = shell("zipinfo -1 " + quoted((dir / "recebido" / "ENVIO.zip").string()));
  EXPECT_EQ(names.second, "NOTA 1.TXT\nNOTA2.TXT\n");
}

}  // namespace
