// The frame of a run: start-up, the presence file, the driver choice, hot keys, shutdown on
// every way out; and two runs at once in one folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "lib/config/presence_file.h"
#include "lib/config/program_run.h"
#include "lib/config/settings_file.h"
#include "lib/os/close_refusal.h"
#include "platform/os/share_mode.h"
#include "platform/os/system_info.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace cfg {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Lists names that are the application name followed by 1 to 999 with no leading zero and ".usr".
// With LIB_CONFIG_TESTS, "LIB_CONFIG_TESTS12.usr" matches, while "LIB_CONFIG_TESTS0.usr",
// "LIB_CONFIG_TESTS012.usr" and "LIB_CONFIG_TESTS1000.usr" do not.
std::vector<std::string> presenceFiles(const fs::path& dir) {
  std::vector<std::string> out;
  const std::regex name(applicationName() + "[1-9][0-9]{0,2}\\.usr");
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), name)) out.push_back(e.path().filename().string());
  return out;
}

// A second run in the current folder, in a process of its own; once let go it ends without its
// shutdown, as a run that is killed.
SECOND_PROCESS_ACTION(startAnotherRun) {
  // The child gets its own memory screen before startUp, as each test process does in SetUp.
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  // startUp claims a presence file; with no shutDown after it, the file stays held until the
  // process ends.
  startUp();
  return 0;
}

// Each test runs with a fresh temporary folder as its working folder, so presence, settings and
// log files land there. cd_ is declared after dir_, so it is built after the folder exists and
// undone before the folder goes.
class ProgramRunTest : public ::testing::Test {
 protected:
  // Screen, settings and exit code are reset so that one test's quit code or date format does not
  // carry into the next.
  void SetUp() override {
    scr::screen().reset(std::make_unique<scr::MemoryBackend>());
    rt::settings().reset();
    rt::setExitCode(0);
  }
  void TearDown() override {
    // Clears any error handler a run installed through ERRORSYS.
    rt::installErrorHandler({});
    rt::settings().reset();
    rt::setExitCode(0);
  }
  int run(const ProgramEntry& entry) {
    // self must outlive runProgram, because argv points into its buffer.
    std::string self = executablePath();
    char* argv[] = {self.data(), nullptr};
    // argc 1 with only the program name, so the entry receives an empty argument list.
    return runProgram(1, argv, entry);
  }

  testsupport::TempDir dir_;
  testsupport::ScopedChdir cd_{dir_.path()};
};

TEST(ApplicationName, IsTheUpperCaseBaseNameOfTheExecutable) {
  std::string exe = executablePath();
  ASSERT_FALSE(exe.empty());
  // Holds only when the test binary's base name is lib_config_tests, upper-cased without folder or
  // extension.
  EXPECT_EQ(applicationName(), "LIB_CONFIG_TESTS");
  EXPECT_EQ(settingsFileName(), "LIB_CONFIG_TESTS.CFG");
  EXPECT_EQ(rt::registry().call("NOME_APLICACAO").text(), "LIB_CONFIG_TESTS");
}

TEST(PresenceFileText, TwoLinesWithAFourDigitYear) {
  // The short date format is set on purpose: the year must still come out with four digits.
  rt::ScopedSetting format(rt::SetId::DateFormat, rt::Value("dd/mm/yy"));
  // " PC01 " is trimmed to "PC01", and an empty remote name gives "()".
  EXPECT_EQ(presenceFileText(rt::Date::fromYmd(2026, 3, 7), "09:05:01", " PC01 ", "operador", "", "/opt/AMPLIAR"),
            "07/03/2026 09:05:01 PC01/operador\r\n() /opt/AMPLIAR");
  EXPECT_EQ(presenceFileText(rt::Date::fromYmd(1999, 12, 31), "23:59:59", "PC01", "op", "\\\\SRV\\SIS",
                             "F:\\SIS\\AMPLIAR.EXE"),
            "31/12/1999 23:59:59 PC01/op\r\n(\\\\SRV\\SIS) F:\\SIS\\AMPLIAR.EXE");
}

TEST_F(ProgramRunTest, ThePresenceFileLivesExactlyAsLongAsTheRun) {
  std::string seen;
  bool held = false;
  int code = run([&](const std::vector<std::string>&) {
    // Checked inside the entry, after startUp and before shutDown: exactly one file is there.
    std::vector<std::string> files = presenceFiles(dir_.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(rt::variables().get("CFILESISTEMA").text(), files[0]);
    EXPECT_EQ(presenceFileName(), files[0]);
    // 1 is the token for a held presence file; -1 would mean none is held.
    EXPECT_EQ(rt::variables().get("NHANDLESISTEMA").asInt(), 1);
    seen = readFile(dir_ / files[0]);
    // Taken while the run holds its shared open, which is what makes another program's exclusive
    // open fail.
    held = os::heldElsewhere((dir_ / files[0]).string());
    // No settings file exists in the fresh folder, so both drivers fall back to DBFNTX.
    EXPECT_EQ(rt::variables().get("CRDDDEFAULT").text(), "DBFNTX");
    EXPECT_EQ(rt::variables().get("CRDDXBASE").text(), "DBFNTX");
    // startUp keeps a format without "yyyy" as dd/mm/yy.
    EXPECT_EQ(rt::settings().dateFormat(), "dd/mm/yy");
    EXPECT_EQ(rt::settings().epoch(), 1940);
    EXPECT_EQ(rt::settings().get(rt::SetId::CodePage).text(), "PT850");
    EXPECT_EQ(rt::settings().get(rt::SetId::Language).text(), "PT");
  });
  EXPECT_EQ(code, 0);
  // The empty parentheses require the drive's network name to be empty on this host.
  const std::regex shape("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d (.*)/(.*)\r\n\\(\\) (.*)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(seen, m, shape)) << seen;
  EXPECT_EQ(m[1].str(), computerName());
  EXPECT_EQ(m[2].str(), accountName());
  EXPECT_EQ(m[3].str(), executablePath());
  EXPECT_TRUE(held) << "another program must see the run as active";
  // By the time runProgram returns, shutDown has deleted the file and cleared the name.
  EXPECT_TRUE(presenceFiles(dir_.path()).empty());
  EXPECT_EQ(presenceFileName(), "");
}

// quit(1) and quit(0) throw QuitRequest with their exit code set; a runtime_error is reported and
// the code becomes 1. In every case the second guarded step still runs shutDown.
TEST_F(ProgramRunTest, ShutdownRunsOnEveryWayOut) {
  struct Case {
    const char* name;
    ProgramEntry entry;
    int exitCode;
  } cases[] = {
      {"quit path", [](const std::vector<std::string>&) { rt::quit(1); }, 1},
      {"file dialog Abortar", [](const std::vector<std::string>&) { rt::quit(0); }, 0},
      {"a fault of the program", [](const std::vector<std::string>&) { throw std::runtime_error("falha"); }, 1},
      {"normal end", [](const std::vector<std::string>&) {}, 0},
  };
  for (const Case& c : cases) {
    // runProgram returns the code set so far, so a previous case's 1 would otherwise carry into a
    // case that sets none, such as the normal end.
    rt::setExitCode(0);
    EXPECT_EQ(run(c.entry), c.exitCode) << c.name;
    EXPECT_TRUE(presenceFiles(dir_.path()).empty()) << c.name;
  }
}

// The key match ignores case ("rdd="); RDDXBASE is read because DBFNTX is not an SQL driver. "RDD
// =XYZ" is not taken as the RDD key, so the default stays and XYZ is never tried.
TEST_F(ProgramRunTest, DriverChoiceFromTheSettingsFile) {
  struct Case {
    const char* cfg;
    const char* rddDefault;
    const char* rddXbase;
  } cases[] = {
      {"RDD=DBFNTX\r\n", "DBFNTX", "DBFNTX"},
      {"rdd=DBFNTX\r\nRDDXBASE=DBFCDX\r\n", "DBFNTX", "DBFCDX"},
      {"RDD =XYZ\r\n", "DBFNTX", "DBFNTX"},
  };
  for (const Case& c : cases) {
    // Rewritten for each case in the same folder, and read again by each run's startUp.
    writeFile(dir_ / settingsFileName(), c.cfg);
    std::string def, xbase;
    EXPECT_EQ(run([&](const std::vector<std::string>&) {
                def = rt::variables().get("CRDDDEFAULT").text();
                xbase = rt::variables().get("CRDDXBASE").text();
              }),
              0)
        << c.cfg;
    EXPECT_EQ(def, c.rddDefault) << c.cfg;
    EXPECT_EQ(xbase, c.rddXbase) << c.cfg;
  }
}

TEST_F(ProgramRunTest, AnUnknownDriverEndsTheRunThroughTheErrorPath) {
  writeFile(dir_ / settingsFileName(), "RDD=XYZ\r\n");
  bool entered = false;
  // setDefaultDriver rejects XYZ and startUp calls quit(1), so the entry never runs while shutDown
  // still removes the presence file.
  EXPECT_EQ(run([&](const std::vector<std::string>&) { entered = true; }), 1);
  EXPECT_FALSE(entered);
  EXPECT_TRUE(presenceFiles(dir_.path()).empty());
}

// The keys of the start-up, as this program links its routines: each is bound exactly when its
// routine is linked (a key bound to a missing routine ends the run with "Função indefinida").
TEST_F(ProgramRunTest, AHotKeyIsBoundExactlyWhenItsRoutineIsLinked) {
  struct Case {
    int key;
    const char* routine;
  } cases[] = {{scr::key::kAltS, "PERMITIRACESSO"}, {scr::key::kConsoleClose, "FECHAX"}};
  // Each check is a full run, so the keys are looked up by that run's own startUp.
  auto check = [&](const char* when) {
    run([&](const std::vector<std::string>&) {
      for (const Case& c : cases)
        EXPECT_EQ(scr::screen().getKey(c.key).isNil(), !rt::registry().has(c.routine)) << c.routine << ", " << when;
    });
  };
  check("as linked");
  ASSERT_TRUE(rt::registry().has("FECHAX")) << "the console-close refusal is part of the library";
  // A routine that another module links is bound by the next start-up.
  const bool remoteSupportLinked = rt::registry().has("PERMITIRACESSO");
  // Registered only for the second check and removed afterwards, so the registry is left as it was
  // found.
  if (!remoteSupportLinked) rt::registry().add("PERMITIRACESSO", [](std::span<rt::Value>) { return rt::Value(); });
  check("once linked");
  if (!remoteSupportLinked) rt::registry().remove("PERMITIRACESSO");
}

TEST_F(ProgramRunTest, AltF1IsBoundOnlyWithTheShortcutFacilityAndNeverRebound) {
  bool ownShortcut = false;
  // Bound before the run, so startUp finds Alt+F1 taken and must leave it alone.
  scr::screen().bindKey(scr::key::kAltF1, [&](int) { ownShortcut = true; });
  std::vector<std::string> added;
  // Both routines must be present, so that only the existing binding can stop SHORTCUT from taking
  // the key.
  for (const char* routine : {"CRIAATALHO", "SHORTCUT"}) {
    if (rt::registry().has(routine)) continue;
    rt::registry().add(routine, [](std::span<rt::Value>) { return rt::Value(); });
    added.emplace_back(routine);
  }
  run([&](const std::vector<std::string>&) {
    scr::screen().pushKey(scr::key::kAltF1);
    scr::screen().pushKey('x');
    // Alt+F1 is consumed by this test's own handler, so the next key read is 'x'.
    EXPECT_EQ(scr::screen().inkey(), 'x');
  });
  EXPECT_TRUE(ownShortcut);
  for (const std::string& routine : added) rt::registry().remove(routine);
}

TEST_F(ProgramRunTest, TheConsoleCloseKeyIsRefusedAndLogged) {
  run([&](const std::vector<std::string>&) {
    auto& memory = static_cast<scr::MemoryBackend&>(scr::screen().backend());
    // Key 256 is the console-close key, bound to FECHAX at start-up.
    scr::screen().pushKey(256);
    // Enter answers the refusal alert; 'z' then shows that the run goes on reading keys.
    memory.feed("\rz");  // Enter closes the refusal alert; then an ordinary key
    EXPECT_EQ(scr::screen().inkey(0.0), 'z');
  });
  std::string log = readFile(dir_ / "ERRO.LOG");
  std::size_t forced = log.find("Fechamento forçado"_cp850.str());
  std::size_t aborted = log.find("Fechamento Abortado");
  ASSERT_NE(forced, std::string::npos) << log;
  ASSERT_NE(aborted, std::string::npos) << log;
  // Both log entries must be written, the forced close before the abort.
  EXPECT_LT(forced, aborted);
}

TEST(CloseRefusal, TextOfTheAlert) {
  rt::ScopedSetting format(rt::SetId::DateFormat, rt::Value("dd/mm/yy"));
  // Computer and account are trimmed, and the date follows the short format, giving a two-digit
  // year.
  EXPECT_EQ(los::closeRefusalText(" PC01 ", "ana ", rt::Date::fromYmd(2026, 1, 2), "10:11:12"),
            "Atenção!;Favor fechar o sistema pela opção \"Fim\" do memu.;;(PC01/ana-02/01/26-10:11:12"_cp850.str());
}

// Two runs at once in the same folder: each holds its own presence file; a run that ends without
// its shutdown leaves its file behind, and that file is seen as stale.
TEST_F(ProgramRunTest, TwoRunsAtOnceAndAKilledRun) {
  // A second run, in a process of its own; it ends without its shutdown.
  testsupport::Holder other("startAnotherRun", {});
  // The child has started and holds its file before this run begins.
  ASSERT_TRUE(other.held());

  std::vector<std::string> during;
  int held = 0;
  // -1 marks that USUARIOSATIVOS is not linked, so its count is not checked.
  int active = -1;
  run([&](const std::vector<std::string>&) {
    during = presenceFiles(dir_.path());
    for (const std::string& f : during) held += os::heldElsewhere((dir_ / f).string()) ? 1 : 0;
    if (rt::registry().has("USUARIOSATIVOS")) active = static_cast<int>(rt::registry().call("USUARIOSATIVOS").asInt());
  });
  EXPECT_EQ(during.size(), 2u);
  // Both files, the child's and this run's own, refuse an exclusive open while both runs live.
  EXPECT_EQ(held, 2);
  if (active != -1) {
    EXPECT_EQ(active, 2);
  }

  // The child ends without shutDown, so its file stays behind while this run's file is already
  // gone.
  other.release();
  std::vector<std::string> left = presenceFiles(dir_.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(os::heldElsewhere((dir_ / left[0]).string())) << "a dead run's file is stale";
  if (rt::registry().has("USUARIOSATIVOS")) {
    // A leftover that nobody holds is not counted.
    EXPECT_EQ(rt::registry().call("USUARIOSATIVOS").asInt(), 0);
  }
}

TEST_F(ProgramRunTest, AStaleFileIsTakenOverButALiveOneNeverIs) {
  PresenceFile live;
  ASSERT_TRUE(live.create("APP", "live"));
  // A dead run's leftover under every other number... simulated by plain files nobody holds.
  for (int n = 1; n <= 999; ++n) {
    std::string name = "APP" + std::to_string(n) + ".usr";
    if (name != live.name()) writeFile(dir_ / name, "stale");
  }
  PresenceFile next;
  ASSERT_TRUE(next.create("APP", "mine"));
  EXPECT_NE(next.name(), live.name());
  // Taking over truncates the stale content before writing its own.
  EXPECT_EQ(readFile(dir_ / next.name()), "mine");
  // The live file's exclusive open is refused, so its content is never touched.
  EXPECT_EQ(readFile(dir_ / live.name()), "live");
  const std::string taken = next.name();
  next.release();
  // release deletes the file it held.
  EXPECT_FALSE(fs::exists(dir_ / taken));
  live.release();
}

}  // namespace
}  // namespace cfg
