// The settings store on disk: READMEMO, PUTMEMO, FMEMOREAD, MEMOWRITE and their dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/config/settings_file_test_support.h"
#include "platform/os/share_mode.h"
#include "platform/os/system_info.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace cfg {
namespace {

using testing::SettingsFileTest;
using testsupport::readFile;
using testsupport::writeFile;

// The default's type decides the result: a text or nil default returns the stored text as found,
// while a number or logical default sends the text and the default's type letter to CTOX, so "12"
// comes back as the number 12 and ".T." as true.
TEST_F(SettingsFileTest, ReadMemoFromFiles) {
  writeFile(dir_ / "AMPLIAR.CFG", "RDD=DBFCDX\r\nN=12\r\nL=.T.\r\n");
  EXPECT_EQ(readMemo("rdd", false, rt::Value("DBFNTX"), "AMPLIAR.CFG").text(), "DBFCDX");
  // Keys match over their whole length, so the "RDD" line does not answer "RDDXBASE" and the text
  // default comes back.
  EXPECT_EQ(readMemo("RDDXBASE", false, rt::Value("DBFNTX"), "AMPLIAR.CFG").text(), "DBFNTX");
  EXPECT_TRUE(readMemo("RDDXBASE", false, {}, "AMPLIAR.CFG").isNil());
  rt::Value n = readMemo("N", false, rt::Value(0), "AMPLIAR.CFG");
  ASSERT_TRUE(n.isNumber());
  EXPECT_EQ(n.asInt(), 12);
  rt::Value l = readMemo("L", false, rt::Value(false), "AMPLIAR.CFG");
  ASSERT_TRUE(l.isLogical());
  EXPECT_TRUE(l.logical());
  // The file name is found in another case, as the system's Windows names are.
  EXPECT_EQ(readMemo("RDD", false, rt::Value("X"), "ampliar.cfg").text(), "DBFCDX");
  // Missing file: the default without a message.
  EXPECT_EQ(readMemo("RDD", false, rt::Value("X"), "NADA.CFG").text(), "X");
}

// The exclusive holder makes the shared open fail, so readSetting gives nothing and READMEMO
// returns the default without a dialog or a log line.
TEST_F(SettingsFileTest, ReadMemoOfAFileHeldExclusivelyGivesTheDefault) {
  writeFile(dir_ / "A.CFG", "RDD=DBFCDX\r\n");
  rt::Result<os::File> holder = os::openExclusive((dir_ / "A.CFG").string(), os::Access::Read);
  ASSERT_TRUE(holder);
  EXPECT_EQ(readMemo("RDD", false, rt::Value("X"), "A.CFG").text(), "X");
}

// With perUser, usrName() is put before the key. The test expects it to be the station name here,
// which is what usrName() falls back to when neither program variable is set.
TEST_F(SettingsFileTest, PerUserKeysCarryTheUserPrefix) {
  const std::string station = computerName();
  ASSERT_FALSE(station.empty());
  ASSERT_TRUE(putMemo("IMPRESSORA", true, "HP", "COOKIE.SYS"));
  EXPECT_EQ(readFile(dir_ / "COOKIE.SYS"), station + "IMPRESSORA=HP\r\n");
  EXPECT_EQ(readMemo("IMPRESSORA", true, rt::Value(""), "COOKIE.SYS").text(), "HP");
  // Without perUser the bare key is looked for, and the stored line carries the prefix, so the
  // default "-" comes back.
  EXPECT_EQ(readMemo("IMPRESSORA", false, rt::Value("-"), "COOKIE.SYS").text(), "-");
}

// SYSTOCFG switches only once COOKIE.CFG exists; PUTMEMO then rewrites the .CFG, adds the new key
// after the existing lines and leaves the .SYS file as it was.
TEST_F(SettingsFileTest, SysNamesGoToTheCfgFileOnlyWhenItExists) {
  writeFile(dir_ / "COOKIE.SYS", "A=sys\r\n");
  EXPECT_EQ(sysToCfg("COOKIE.SYS"), "COOKIE.SYS");
  EXPECT_EQ(readMemo("A", false, rt::Value(""), "COOKIE.SYS").text(), "sys");
  writeFile(dir_ / "COOKIE.CFG", "A=cfg\r\n");
  EXPECT_EQ(sysToCfg("COOKIE.SYS"), "COOKIE.CFG");
  EXPECT_EQ(readMemo("A", false, rt::Value(""), "COOKIE.SYS").text(), "cfg");
  putMemo("B", false, "1", "COOKIE.SYS");
  EXPECT_EQ(readFile(dir_ / "COOKIE.CFG"), "A=cfg\r\nB=1\r\n");
  EXPECT_EQ(readFile(dir_ / "COOKIE.SYS"), "A=sys\r\n");
  EXPECT_EQ(sysToCfg("X.DBF"), "X.DBF");
}

// CR LF is added only to non-empty text that does not already end in it, so "" stays empty and
// "abc\r\n" is not doubled.
TEST_F(SettingsFileTest, MemoWriteAddsTheLineEndOnlyWhenAsked) {
  struct Case {
    std::string text;
    bool lineEnd;
    std::string written;
  } cases[] = {{"abc", false, "abc"}, {"abc", true, "abc\r\n"}, {"abc\r\n", true, "abc\r\n"}, {"", true, ""}};
  for (const Case& c : cases) {
    ASSERT_TRUE(memoWrite("M.TXT", c.text, c.lineEnd)) << c.text;
    EXPECT_EQ(readFile(dir_ / "M.TXT"), c.written) << c.text << " " << c.lineEnd;
  }
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsLeftWholeAndTheUserDecides) {
  writeFile(dir_ / "S.CFG", "A=1\r\n");
  rt::Result<os::File> holder = os::openExclusive((dir_ / "S.CFG").string(), os::Access::Read);
  ASSERT_TRUE(holder);
  // Read through the holder's own handle: on Windows an exclusive open lets no one else read.
  auto held = [&] {
    std::string text(64, '\0');
    rt::Result<std::size_t> n = holder->readAt(0, text.data(), text.size());
    text.resize(n ? *n : 0);
    return text;
  };

  // The queued key answers the dialog. The probe open fails with a code other than file-not-found,
  // so the Open dialog appears; "Ignorar" returns false before anything is logged.
  type("I");  // Ignorar
  EXPECT_FALSE(memoWrite("S.CFG", "A=2\r\n"));
  EXPECT_EQ(held(), "A=1\r\n");
  EXPECT_TRUE(logged_.empty()) << "an open failure is logged only when the user retries";

  // "Repetir" logs the open failure and probes again; the second failure is then ignored, which
  // leaves exactly one log line.
  type("RI");  // Repetir, then Ignorar
  EXPECT_FALSE(memoWrite("S.CFG", "A=2\r\n"));
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(logged_[0], "ERRO.LOG: Erro 32 ao abrir o arquivo;" + os::fullPath("S.CFG"));
  EXPECT_EQ(held(), "A=1\r\n");

  // "Abortar" calls rt::quit(0), which arrives here as a QuitRequest, and the held file is still
  // whole.
  type("A");  // Abortar: the program ends through the shutdown with exit code 0
  try {
    memoWrite("S.CFG", "A=2\r\n");
    ADD_FAILURE() << "Abortar must end the run";
  } catch (const rt::QuitRequest& q) {
    EXPECT_EQ(q.exitCode, 0);
  }
  EXPECT_EQ(held(), "A=1\r\n");
  rt::setExitCode(0);
}

// Each "Repetir" logs once. Writing to ERRO.LOG, which is a folder, fails while g_failureLogDepth
// is above zero, so that nested failure returns false silently and is not logged again.
TEST_F(SettingsFileTest, AFailureToWriteTheErrorLogDoesNotLoop) {
  // ERRO.LOG and the target are folders: every write of them fails.
  std::filesystem::create_directory(dir_ / "ERRO.LOG");
  std::filesystem::create_directory(dir_ / "X.CFG");
  type("RRI");
  EXPECT_FALSE(memoWrite("X.CFG", "A=1\r\n"));
  // Two retries, each logged once; the failing log writes asked nothing and logged nothing.
  EXPECT_EQ(logged_.size(), 2u);
  // A failure to write ERRO.LOG itself asks the user but is never logged into ERRO.LOG.
  type("RI");
  // logFailure skips any target whose base name is ERRO.LOG, so the count stays at two.
  EXPECT_FALSE(memoWrite("ERRO.LOG", "x"));
  EXPECT_EQ(logged_.size(), 2u);
}

// fmemoRead clears the text first, so a missing file leaves "" and still returns true.
TEST_F(SettingsFileTest, FmemoReadRetriesThenAsks) {
  writeFile(dir_ / "R.CFG", "A=1\r\n");
  std::string text = "old";
  EXPECT_TRUE(fmemoRead("R.CFG", text));
  EXPECT_EQ(text, "A=1\r\n");
  EXPECT_TRUE(fmemoRead("NONE.CFG", text));
  EXPECT_EQ(text, "");

  rt::Result<os::File> holder = os::openExclusive((dir_ / "R.CFG").string(), os::Access::Read);
  ASSERT_TRUE(holder);
  // With kReadRetries of 3 there are four attempts and three pauses; each "x" ends one pause
  // early, and then "Abortar" logs the failure and returns false.
  type("xxxA");  // a key ends each of the three waits between attempts; then Abortar
  EXPECT_FALSE(fmemoRead("R.CFG", text));
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(logged_[0], "ERRO.LOG: Erro 32 na leitura do arquivo R.CFG, abortado pelo usuario");

  // PUTMEMO on a file it cannot read logs that and writes nothing.
  type("xxxA");
  // fmemoRead logs its own failure, then PUTMEMO adds its own line; the result is still true and
  // nothing is written.
  EXPECT_TRUE(putMemo("A", false, "2", "R.CFG"));
  ASSERT_EQ(logged_.size(), 3u);
  EXPECT_EQ(logged_[2], "ERRO.LOG: Erro na leitura do arquivo R.CFG");
  holder->close();
  EXPECT_EQ(readFile(dir_ / "R.CFG"), "A=1\r\n");
}

// The expected file shows PUTMEMO without a key storing the field's remembered key with the text
// as typed, blanks included.
TEST_F(SettingsFileTest, RemembersTheActiveFormField) {
  struct Field : ActiveField {
    std::string key = "CRIAATALHOCDESCRICAO";
    std::string text = "Atalho  ";
    rt::Value v = rt::Value("        ");
    std::string rememberedKey() override { return key; }
    std::string editText() override { return text; }
    rt::Value value() override { return v; }
    void assign(const rt::Value& nv) override { v = nv; }
  } field;
  installActiveFieldProvider([&] { return &field; });
  EXPECT_TRUE(rt::registry().call("PUTMEMO").logical());
  EXPECT_EQ(readFile(dir_ / "COOKIE.SYS"), "CRIAATALHOCDESCRICAO=Atalho  \r\n");
  field.v = rt::Value("          ");
  // The empty key takes the remembered key. The field's value is ten blanks, so the stored "Atalho
  // " is padded on the right to ten characters.
  EXPECT_TRUE(getMemo());
  EXPECT_EQ(field.v.text(), "Atalho    ");
  // An empty provider makes activeField() return nullptr for later tests.
  installActiveFieldProvider({});
}

TEST_F(SettingsFileTest, UserAndStationNames) {
  const std::string station = computerName();
  testsupport::ScopedEnv testUser("AMPLIAR_TEST_USER"), username("USERNAME"), windir("WINDIR"),
      winbootdir("WINBOOTDIR"), localAppData("LOCALAPPDATA");
  testUser.set("maria");
  username.set(nullptr);
  EXPECT_EQ(usrName(), station);
  // The program variable names an environment variable, and usrName() returns that variable's
  // value.
  rt::variables().set("USERNAME", rt::Value("AMPLIAR_TEST_USER"));
  EXPECT_EQ(usrName(), "maria");
  rt::variables().set("USERNAMEACCOUNT", rt::Value(true));
  EXPECT_EQ(usrName(), accountName());

  // Without USERNAME (Linux) the user is the account.
  EXPECT_EQ(usuario(1), station);
  // USERNAME is unset, so userName() falls back to the account name. CUSERLOG is not set yet, so
  // form 2 adds only the user.
  EXPECT_EQ(usuario(2), station + "/" + os::loginName());
  EXPECT_EQ(usuario(3), station + "/" + os::loginName());
  username.set(" jose ");
  rt::variables().set("CUSERLOG", rt::Value(" op1 "));
  // Both CUSERLOG and USERNAME are trimmed before they are joined.
  EXPECT_EQ(usuario(2), station + "/op1/jose");
  EXPECT_EQ(usuario(3), station + "/jose");
  username.set(nullptr);

  EXPECT_EQ(varAmbiente("AMPLIAR_TEST_USER"), "maria");
  EXPECT_EQ(varAmbiente("AMPLIAR_TEST_UNSET_VARIABLE"), "");
  EXPECT_EQ(nomeRede("C:"), "");
  // "lpt1" is turned to upper case and given a colon ("LPT1:") before the lookup.
  EXPECT_EQ(nomeRede("lpt1"), "");
  windir.set(nullptr);  // set on Windows: it comes first
  winbootdir.set("C:\\WIN");
  localAppData.set("C:\\U");
  // WINDIR is unset, so the next name in the list, WINBOOTDIR, answers.
  EXPECT_EQ(dirWindows(false), "C:\\WIN");
  EXPECT_EQ(dirWindows(true), "C:\\U\\VirtualStore\\Windows");
}

}  // namespace
}  // namespace cfg
