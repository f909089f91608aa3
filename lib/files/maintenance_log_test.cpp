// The maintenance and error logs: the header of a first entry, the text cut from the front past
// the limit, a cut stopped half-way, the operations log and its rotation. Two processes writing
// at once, owners and permissions, and the password database's user name are in
// maintenance_log_posix_test.cpp.
#include "lib/files/maintenance_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "lib/config/program_run.h"
#include "lib/files/maintenance_log_test_support.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "platform/runtime/variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace files {
namespace {

using testing::LogFileTest;
using testing::linesOf;

TEST(ComposeLog, CutsTheOldTextFromTheFront) {
  struct Case {
    std::size_t existing;
    std::size_t entry;
    std::size_t kept;
  };
  const Case cases[] = {{62990, 20, 62980}, {62979, 20, 62979}, {62980, 20, 62980}, {100, 63000, 0},
                        {100, 70000, 0},    {0, 10, 0}};
  for (const Case& c : cases) {
    std::string existing;
    for (std::size_t i = 0; i < c.existing; ++i) existing.push_back(static_cast<char>('a' + i % 26));
    std::string entry(c.entry, 'E');
    std::string result = composeLog(existing, "H", entry);
    EXPECT_EQ(result.size(), c.kept + 1 + c.entry) << c.existing << " + " << c.entry;
    EXPECT_EQ(result.substr(0, c.kept), existing.substr(existing.size() - c.kept)) << c.existing << " + " << c.entry;
    EXPECT_EQ(result.substr(c.kept), "H" + entry);
  }
}

TEST_F(LogFileTest, FirstEntryWithHeaderThenTextOnly) {
  testsupport::ScopedEnv username("USERNAME");
  username.set(nullptr);
  writeLog("MANUT.LOG", "Inicio da alteracao");
  rt::registry().call("GRAVALOG", {rt::Value("MANUT.LOG"), rt::Value("Passo 1#;#Passo 2"), rt::Value(false)});
  auto lines = linesOf(testsupport::readFile(dir_ / "MANUT.LOG"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string(80, '_'));
  EXPECT_EQ(lines[1], "Terminal/Usuário: "_cp850.str() + os::hostName() + "/" + os::loginName());
  EXPECT_EQ(lines[2].substr(0, 16), "Data: " + rt::dateToText(rt::Date::today()));
  EXPECT_EQ(lines[2].size(), std::string("Data: dd/mm/yyyy as hh:mm").size()) << lines[2];
  EXPECT_EQ(lines[2].substr(16, 4), " as ");
  EXPECT_EQ(lines[3], "Inicio da alteracao");
  EXPECT_EQ(lines[4], "Passo 1");
  EXPECT_EQ(lines[5], "Passo 2");
  EXPECT_EQ(testsupport::readFile(dir_ / "MANUT.LOG").substr(testsupport::readFile(dir_ / "MANUT.LOG").size() - 2), "\r\n");
}

TEST_F(LogFileTest, HeaderCarriesUserOfTheLogAndVersion) {
  rt::variables().set("CUSERLOG", "JOAO");
  rt::variables().set("c_Versao", "V2.1");
  writeLog("ERRO.LOG", rt::list("falha", 3), true, false);
  auto lines = linesOf(testsupport::readFile(dir_ / "ERRO.LOG"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 5), "/JOAO");
  EXPECT_EQ(lines[2].rfind("V2.1  Data: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "falha 3");  // list joined by a blank, no line break asked for
}

TEST_F(LogFileTest, LongLogKeepsItsNewestText) {
  std::string old;
  for (int i = 0; old.size() < 62990; ++i) old += "linha " + std::to_string(i) + "\r\n";
  old.resize(62990);
  testsupport::writeFile(dir_ / "MANUT.LOG", old);
  writeLog("MANUT.LOG", std::string(18, 'x'), false);  // 18 + CR LF = 20 characters
  std::string now = testsupport::readFile(dir_ / "MANUT.LOG");
  EXPECT_EQ(now, old.substr(10) + std::string(18, 'x') + "\r\n");
}

// A writer that dies while it cuts the log, after any number of its chunks: the text it was
// keeping is all still there, in order (part of it possibly twice); once done, exactly it.
TEST_F(LogFileTest, ACutStoppedAtAnyPointLosesNothing) {
  std::string old;
  for (int i = 0; old.size() < 70000; ++i) old += "linha " + std::to_string(i) + "\r\n";
  struct Case {
    std::uint64_t from;
  } cases[] = {{10}, {5000}, {20000}, {40000}};
  // The kept text occurs in the file in order, with other bytes allowed between its bytes.
  auto inOrderWithin = [](const std::string& kept, const std::string& file) {
    std::size_t at = 0;
    for (char c : kept) {
      at = file.find(c, at);
      if (at == std::string::npos) return false;
      ++at;
    }
    return true;
  };
  for (const Case& c : cases) {
    const std::string kept = old.substr(c.from);
    for (std::size_t stop = 0; stop <= 6; ++stop) {
      testsupport::writeFile(dir_ / "MANUT.LOG", old);
      auto log = os::File::open((dir_ / "MANUT.LOG").string(), os::Access::ReadWrite);
      ASSERT_TRUE(log);
      ASSERT_TRUE(moveTailToFront(*log, c.from, old.size(), stop));
      log->close();
      const std::string now = testsupport::readFile(dir_ / "MANUT.LOG");
      EXPECT_TRUE(inOrderWithin(kept, now)) << "cut " << c.from << " stopped after " << stop << " chunks";
      if (stop == 6) { EXPECT_EQ(now, kept) << "cut " << c.from; }
    }
  }
}

// The operations log lies beside the test program, so test processes running side by side
// would write the same file: each test that uses it holds this lock for the whole test.
class OperationsLogTurn {
 public:
  OperationsLogTurn() : file_(os::File::create(operationsLogName() + ".turn", false)) {
    if (file_) (void)file_->lockWait(0, 1, true);
  }

 private:
  rt::Result<os::File> file_;
};

TEST_F(LogFileTest, OperationsLogRecordsAndContinuations) {
  OperationsLogTurn turn;
  const std::string name = operationsLogName();
  std::filesystem::remove(name);
  writeOperationsLog("ampliar.log", "primeira \"ocorrencia\"\r");
  writeOperationsLog("AMPLIAR", "mais texto", false);
  writeOperationsLog("AMPLIAR", "segunda");
  std::string text = testsupport::readFile(name);
  std::filesystem::remove(name);
  auto lines = linesOf(text);
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], R"("ID";"Terminal";"Usuario";"Versao";"Data";"Hora";"Ocorrencia";)");
  std::string date = rt::dateToText(rt::Date::today());
  EXPECT_EQ(lines[1].rfind("\"AMPLIAR\";\"", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(";\"\";\"" + date + "\";\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(";\"primeira \"\"ocorrencia\"\"\nmais texto\";"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].substr(lines[2].size() - 9), ";\"segunda");

  // The identifier inside the log's own name: nothing is written.
  std::string own = name.substr(name.find_last_of('/') + 1);
  writeOperationsLog(own.substr(0, own.size() - 4), "nada");
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(LogFileTest, OperationsLogIsSetAsideOverFiveMillionBytes) {
  OperationsLogTurn turn;
  const std::string name = operationsLogName();
  testsupport::writeFile(name, std::string(5000001, 'z'));
  writeOperationsLog("ROTACAO", "nova");
  std::string text = testsupport::readFile(name);
  std::filesystem::remove(name);
  EXPECT_EQ(text.rfind("\"ID\";", 0), 0u);
  int setAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    std::string file = entry.path().filename().string();
    if (file.rfind("LOG", 0) == 0 && file.size() > 4 && file.substr(file.size() - 4) == ".LOG") {
      EXPECT_EQ(entry.file_size(), 5000001u);
      ++setAside;
    }
  }
  EXPECT_EQ(setAside, 1);
}

}  // namespace
}  // namespace files
