#include "lib/files/maintenance_log.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "lib/config/program_run.h"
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

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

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

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::variables().erase("CUSERLOG");
    rt::variables().erase("c_Versao");
    rt::settings().set(rt::SetId::DateFormat, "dd/mm/yyyy");
  }
  void TearDown() override { rt::settings().reset(); }
  testsupport::TempDir dir_;
  testsupport::ScopedChdir chdir_{dir_.path()};
};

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

// The station line names the user: USERNAME where it is set (Windows), else the account, which
// Linux gives in USER or LOGNAME, else the password database.
TEST_F(LogFileTest, HeaderNamesTheUserWithoutUsername) {
  struct Case {
    const char* username;
    const char* user;
    const char* logname;
    std::string expected;
  } cases[] = {
      {"jose", "maria", nullptr, "jose"},
      {nullptr, "maria", "pedro", "maria"},
      {nullptr, nullptr, "pedro", "pedro"},
      {nullptr, nullptr, nullptr, ::getpwuid(::geteuid())->pw_name},  // the password database's name
  };
  testsupport::ScopedEnv username("USERNAME"), user("USER"), logname("LOGNAME");
  for (const Case& c : cases) {
    username.set(c.username), user.set(c.user), logname.set(c.logname);
    std::filesystem::remove(dir_ / "MANUT.LOG");
    writeLog("MANUT.LOG", "x");
    auto lines = linesOf(testsupport::readFile(dir_ / "MANUT.LOG"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Terminal/Usuário: "_cp850.str() + os::hostName() + "/" + c.expected)
        << (c.username ? c.username : "-") << " " << (c.user ? c.user : "-") << " " << (c.logname ? c.logname : "-");
    EXPECT_FALSE(c.expected.empty());
  }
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

// Two runs appending at the same moment: every entry of both survives, each run's in order.
TEST_F(LogFileTest, TwoProcessesAppendingLoseNoEntry) {
  constexpr int kEntries = 1000;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kEntries; ++i) writeLog("MANUT.LOG", "P" + std::to_string(p) + " " + std::to_string(i), false);
      _exit(0);
    }
    children[p] = pid;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto lines = linesOf(testsupport::readFile(dir_ / "MANUT.LOG"));
  EXPECT_EQ(lines.size(), 2u * kEntries);
  // Each run's entries appear in the order it wrote them, none missing.
  std::vector<std::string> seen[2];
  for (const std::string& line : lines) {
    ASSERT_TRUE(line.size() > 3 && line[0] == 'P' && (line[1] == '0' || line[1] == '1')) << line;
    seen[line[1] - '0'].push_back(line.substr(3));
  }
  for (int p = 0; p < 2; ++p) {
    std::vector<std::string> expected;
    for (int i = 0; i < kEntries; ++i) expected.push_back(std::to_string(i));
    EXPECT_TRUE(seen[p] == expected) << "run " << p << " left " << seen[p].size() << " entries";
  }
}

// The same while every entry cuts the log from the front: the newest text of both runs stays,
// each run's entries in order, every line whole.
TEST_F(LogFileTest, TwoProcessesCuttingTheLogKeepTheirNewestEntries) {
  constexpr int kEntries = 300;
  std::string filler;
  for (int i = 0; filler.size() < kLogLimit - 10; ++i) filler += "antiga " + std::to_string(i) + "\r\n";
  testsupport::writeFile(dir_ / "MANUT.LOG", filler);
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kEntries; ++i) writeLog("MANUT.LOG", "P" + std::to_string(p) + " " + std::to_string(i), false);
      _exit(0);
    }
    children[p] = pid;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = testsupport::readFile(dir_ / "MANUT.LOG");
  EXPECT_LE(text.size(), kLogLimit + 10);
  auto lines = linesOf(text.substr(text.find("\r\n") + 2));  // the first line may be cut
  int last[2] = {-1, -1};
  for (const std::string& line : lines) {
    if (line.rfind("antiga ", 0) == 0) {
      EXPECT_EQ(last[0] + last[1], -2) << "old text after new entries: " << line;
      continue;
    }
    ASSERT_TRUE(line.size() > 3 && line[0] == 'P' && (line[1] == '0' || line[1] == '1')) << line;
    int run = line[1] - '0', n = std::stoi(line.substr(3));
    if (last[run] >= 0) { EXPECT_EQ(n, last[run] + 1) << "run " << run; }
    last[run] = n;
  }
  EXPECT_EQ(last[0], kEntries - 1);
  EXPECT_EQ(last[1], kEntries - 1);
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

// A log in a data folder that the installation's users share: it stays the same file, with its
// owner and permissions (a group-writable log stays writable by the group), whether the entry
// is appended or the log is cut from the front; and nothing but the log is left in the folder.
TEST_F(LogFileTest, TheLogStaysTheSameFileWithItsOwnerAndPermissions) {
  struct Case {
    const char* what;
    std::size_t existing;
  } cases[] = {{"appended", 100}, {"cut from the front", kLogLimit - 5}};
  const bool mayGiveAway = ::geteuid() == 0;
  for (const Case& c : cases) {
    const auto log = dir_ / "MANUT.LOG";
    testsupport::writeFile(log, std::string(c.existing, 'a'));
    ASSERT_EQ(::chmod(log.c_str(), 0664), 0);
    if (mayGiveAway) { ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0); }
    struct stat before {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    writeLog("MANUT.LOG", "Concluido");
    struct stat after {};
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(after.st_mode & 07777, 0664u) << c.what;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
    const std::string text = testsupport::readFile(log);
    EXPECT_EQ(text.substr(text.size() - 11), "Concluido\r\n") << c.what;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"MANUT.LOG"}) << c.what;
    std::filesystem::remove(log);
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
