// The file-detail map and its readers on real files, and on a Windows program made by the
// MinGW binutils for the version columns: the owner from the password database, the times set
// by utime(), the program file made by the Linux binutils at test time. Built on Linux only
// (the Windows forms of owners and times are checked by process_win32_test.cpp).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "lib/os/file_details.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "tests/support/pe_fixture.h"
#include "tests/support/temp_dir.h"

namespace los {
namespace {

using testsupport::writeFile;

std::time_t moment(int y, int mo, int d, int h, int mi) {
  struct tm t {};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_isdst = -1;
  return std::mktime(&t);
}

class FileDetailsTest : public ::testing::Test {
 protected:
  FileDetailsTest() {
    writeFile(dir_ / "Tabela.dbf", std::string(1340, 'x'));
    struct utimbuf t {
      moment(2024, 3, 1, 8, 5), moment(2024, 2, 29, 13, 14)
    };  // accessed, modified
    ::utime((dir_ / "Tabela.dbf").c_str(), &t);
    const std::string failure =
        testsupport::buildPe(dir_ / "prog.exe", testsupport::versionScript("5.6 beta", "1,2,3,4"));
    EXPECT_EQ(failure, "");
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  testsupport::TempDir dir_;
};

// The columns of a map as "number title=text" lines, for whole comparisons.
std::string columns(const rt::Value& map, std::initializer_list<int> wanted) {
  std::string out;
  for (int c : wanted) {
    const rt::Value* entry = map.hsh().find(rt::Value(c));
    if (entry == nullptr) {
      out += std::to_string(c) + " -\n";
      continue;
    }
    const auto& [title, text] = entry->hsh().entries().front();
    out += std::to_string(c) + " " + title.text() + "=" + text.text() + "\n";
  }
  return out;
}

TEST_F(FileDetailsTest, TheColumnsOfAFile) {
  rt::Value map = rt::registry().call("FGETFILEDETAIL", {rt::Value(path("Tabela.dbf"))});
  const std::string owner = ::getpwuid(::getuid())->pw_name;
  EXPECT_EQ(columns(map, {0, 1, 2, 3, 5, 6, 10, 271}),
            "0 Nome=Tabela.dbf\n"
            "1 Tamanho=1,30 KB\n"
            "2 Tipo=Arquivo DBF\n"
            "3 Data de modifica\x87\xC6o=29/02/2024 13:14\n"
            "5 Data de acesso=01/03/2024 08:05\n"
            "6 Atributos=\n"
            "10 Propriet\xA0rio=" +
                owner +
                "\n"
                "271 -\n");
  EXPECT_EQ(rt::registry().call("FGETFILEINFO", {rt::Value(path("Tabela.dbf")), rt::Value(2)}).text(),
            "Arquivo DBF");
  EXPECT_TRUE(rt::registry().call("FGETFILEINFO", {rt::Value(path("Tabela.dbf")), rt::Value(7)}).isNil());
  // A missing file: an empty map, and nothing in any column.
  EXPECT_EQ(rt::registry().call("FGETFILEDETAIL", {rt::Value(path("nada.dbf"))}).hsh().size(), 0u);
  EXPECT_TRUE(rt::registry().call("FGETFILEINFO", {rt::Value(path("nada.dbf")), rt::Value(0)}).isNil());
}

TEST_F(FileDetailsTest, TheVersionColumnsOfAWindowsProgram) {
  rt::Value map = fileDetail(path("prog.exe"));
  EXPECT_EQ(columns(map, {33, 156, 270, 271}),
            "33 Empresa=Empresa Exemplo\n"
            "156 Vers\xC6o do arquivo=1.2.3.4\n"
            "270 Nome do produto=Sistema Exemplo\n"
            "271 Vers\xC6o do produto=5.6 beta\n");
  EXPECT_EQ(rt::registry().call("FGETFILEVERSION", {rt::Value(path("prog.exe"))}).text(), "5.6 beta");
  EXPECT_TRUE(rt::registry().call("FGETFILEVERSION", {rt::Value(path("Tabela.dbf"))}).isNil());
  EXPECT_TRUE(rt::registry().call("FGETFILEVERSION", {rt::Value(path("nada.exe"))}).isNil());
}

TEST_F(FileDetailsTest, InfoByNameMatchesTitleKeysAndGivesBackAnUnknownTitle) {
  auto byName = [&](const std::string& file, rt::Value titles) {
    return rt::registry().call("FGETFILEINFONAME", {rt::Value(path(file)), std::move(titles)});
  };
  EXPECT_EQ(byName("prog.exe", rt::Value("Versão do produto"_cp850.str())).text(), "5.6 beta");
  EXPECT_EQ(byName("prog.exe", rt::Value("VERSAO DO PRODUTO")).text(), "5.6 beta");
  EXPECT_EQ(byName("prog.exe", rt::list("Tamanho", "Empresa")).text(), "Empresa Exemplo")
      << "the last column wins";
  EXPECT_EQ(byName("Tabela.dbf", rt::Value("Titulo Que Nao Existe")).text(), "Titulo Que Nao Existe");
  // Column 0 is not looked at.
  EXPECT_EQ(byName("Tabela.dbf", rt::Value("Nome")).text(), "Nome");
  rt::Value list = rt::list("Nada");
  EXPECT_TRUE(byName("Tabela.dbf", list).sameAs(list)) << "the list itself comes back";
}

}  // namespace
}  // namespace los
