// _COMPACTA: the archive's name and folder, the day's password checked by unzip and zipfile,
// COMPACTA.LOG, the folder question, an old archive replaced, and a file that cannot be read.
#include "lib/mail/compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "lib/errors/dos_messages.h"
#include "lib/mail/mail_test_support.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"

namespace mail {
namespace {

using testing::kLook;
using testing::MailFixture;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// The log from its "Executado compactacao" line on (the header above it carries date and station).
std::string logTail(const MailFixture& f) {
  const std::string log = readFile(f.path("COMPACTA.LOG"));
  const std::size_t at = log.rfind("Executado compactacao");
  return at == std::string::npos ? log : log.substr(at);
}

TEST(MailPassword, TheDateAsEightDigits) {
  EXPECT_EQ(datePassword(rt::Date::fromYmd(2026, 3, 5)), "20260305");
}

TEST(Compacta, PacksTheListWithThePasswordAndLogsEachFile) {
  MailFixture f;
  fs::create_directories(f.path("sub"));
  fs::create_directories(f.path("saida"));
  writeFile(f.path("A.TXT"), "primeiro");
  // Named as the program names it, through the platform's own file calls (which give the system
  // the name's bytes as they are, on Windows to its A functions): a std::filesystem path would
  // read those bytes in another code page there.
  {
    rt::Result<os::File> named = os::File::create("sub/Relatório março.txt");
    ASSERT_TRUE(named);
    ASSERT_TRUE(named->writeAt(0, "segundo", 7).isOk());
  }
  CompressRequest r{{"A.TXT", "sub/Relatório março.txt"}, "TM1234", "saida", "20261215", true};
  EXPECT_EQ(compressFiles(r), os::joinPath("saida", "TM1234.zip"));
  EXPECT_EQ(testing::zipEntries(f.path("saida/TM1234.zip"), "20261215"), "A.TXT|primeiro\nRelatório março.txt|segundo\n");
  EXPECT_TRUE(testing::opensWithPassword(f.path("saida/TM1234.zip"), "20261215"));
  EXPECT_FALSE(testing::opensWithPassword(f.path("saida/TM1234.zip"), "20261216")) << "opened with another day's password";
  EXPECT_EQ(logTail(f), "Executado compactacao\r\n1/2 A.TXT\r\n2/2 sub/Relatório março.txt\r\n");
  EXPECT_EQ(readFile(f.path("COMPACTA.LOG")).substr(0, 80), std::string(80, '_'));
}

TEST(Compacta, WithoutANameATemporaryNameInTemp) {
  MailFixture f;
  fs::create_directories(f.path("tmp"));
  testsupport::ScopedEnv temp("TEMP");
  temp.set(f.path("tmp").c_str());
  writeFile(f.path("A.TXT"), "x");
  const std::string archive = compressFiles({{"A.TXT"}, "", "", "", true});
  ASSERT_FALSE(archive.empty());
  EXPECT_TRUE(fs::equivalent(fs::path(archive).parent_path(), fs::path(f.path("tmp")))) << archive;
  EXPECT_EQ(fs::path(archive).extension(), ".zip");
  EXPECT_EQ(fs::path(archive).filename().string().substr(0, 2), "TM");
  EXPECT_EQ(testing::zipEntries(archive, "x"), "A.TXT|x\n");
}

TEST(Compacta, AnOldArchiveIsReplaced) {
  MailFixture f;
  writeFile(f.path("A.TXT"), "novo");
  writeFile(f.path("X.zip"), "not an archive");
  EXPECT_EQ(compressFiles({{"A.TXT"}, "X", ".", "1", true}), os::joinPath(".", "X.zip"));
  EXPECT_EQ(testing::zipEntries(f.path("X.zip"), "1"), "A.TXT|novo\n");
}

TEST(Compacta, TheFolderQuestion) {
  MailFixture f(std::string(1, kLook) + "N" + "S");
  writeFile(f.path("A.TXT"), "x");
  f.screen().fillPattern();
  const std::string before = scr::screen().saveAll();
  EXPECT_EQ(compressFiles({{"A.TXT"}, "Z", "nova/pasta", "", false}), "");
  EXPECT_FALSE(fs::exists(f.path("nova")));
  EXPECT_EQ(f.screen().dialogRows(),
            (std::vector<std::string>{"Atenção !A pasta \"nova/pasta\" indicada para gerar o"_cp850.str(),
                                      "arquivo compactado não existe."_cp850.str(), "Deseja cria-la agora?", "",
                                      "Sim     Não"_cp850.str()}));
  EXPECT_EQ(scr::screen().saveAll(), before) << "the screen is put back";
  EXPECT_EQ(compressFiles({{"A.TXT"}, "Z", "nova/pasta", "", false}), "nova/pasta/Z.zip");
  EXPECT_EQ(testing::zipEntries(f.path("nova/pasta/Z.zip"), ""), "A.TXT|x\n");
  EXPECT_EQ(scr::screen().saveAll(), before);
}

TEST(Compacta, AnOutputFolderThatCannotBeCreated) {
  MailFixture f("S");
  writeFile(f.path("A.TXT"), "x");
  EXPECT_EQ(compressFiles({{"A.TXT"}, "Z", "A.TXT/sub", "", false}), "");  // a file stands where a folder must go
  EXPECT_FALSE(fs::exists(f.path("COMPACTA.LOG"))) << "nothing was started";
}

TEST(Compacta, AFileThatCannotBeReadLeavesNoArchiveAndSaysWhich) {
  MailFixture f(std::string(1, kLook) + "\r");
  writeFile(f.path("A.TXT"), "x");
  writeFile(f.path("Z.zip"), "the previous archive");
  EXPECT_EQ(compressFiles({{"A.TXT", "FALTA.TXT"}, "Z", ".", "1", false}), "");
  // The old archive went first, as asked; nothing half-written took its name or lies beside it.
  EXPECT_FALSE(fs::exists(f.path("Z.zip")));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(f.dir().path()))
    if (e.path().filename() != "bin") left.push_back(e.path().filename().string());  // bin: the stand-in's
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"A.TXT", "COMPACTA.LOG"}));
  // The alert stands over the progress window: its first row is framed by that window's edges.
  const std::vector<std::string> rows = f.screen().dialogRows();
  ASSERT_GE(rows.size(), 5u) << f.screen().snapshotText();
  EXPECT_NE(rows[0].find("\xB3 Erro 02 ao compactar \xB3"), std::string::npos) << rows[0];
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 5),
            (std::vector<std::string>{"FALTA.TXT", err::dosMessage(2), "", "Ok"}));
  EXPECT_EQ(logTail(f), "Executado compactacao\r\n1/2 A.TXT\r\nErro 02 em FALTA.TXT: " + err::dosMessage(2) + "\r\n");
}

}  // namespace
}  // namespace mail
