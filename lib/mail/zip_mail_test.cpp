// _ZIPMAIL driven by keys: the mask window and its count line, "#tudo" in any case, the same
// mask twice, the confirmation, each choice of the pop-up (desktop copy, mail, mail renamed to
// .REN), quiet mode, and Alt+F5 bound by name.
#include "lib/mail/zip_mail.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/mail/compress.h"
#include "lib/mail/mail_test_support.h"
#include "platform/os/system_info.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace mail {
namespace {

using testing::kLookInDialog;
using testing::MailFixture;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// kDown is the ANSI cursor-down sequence, which the fixture's key feed reads as the Down key.
const std::string kEsc = "\x1b";
const std::string kDown = "\x1b[B";

// The same text is given to zipEntries to read an archive and forms the desktop copy's name "COMP"
// + today() + ".zip".
std::string today() { return datePassword(rt::Date::today()); }

// A routine put in place of another for the life of the object.
class StandIn {
 public:
  // Keeps the routine already registered under the name, if there is one, before registering the
  // replacement, so the destructor can restore it.
  StandIn(std::string name, rt::Routine routine) : name_(std::move(name)) {
    if (const rt::Routine* r = rt::registry().find(name_)) original_ = *r;
    rt::registry().add(name_, std::move(routine));
  }
  // Puts back the kept routine, or removes the name when none was registered before, so later
  // tests see the registry unchanged.
  ~StandIn() {
    if (original_) rt::registry().add(name_, original_);
    else rt::registry().remove(name_);
  }

 private:
  std::string name_;
  // Stays empty when the name had no routine at construction; the destructor uses this to choose
  // between re-adding and removing.
  rt::Routine original_;
};

// Every choice is padded to the 28 columns of "Copiar para area de trabalho". renamedForMail swaps
// the extension for .REN in either case and keeps the directory. desktopCopyName drops the
// directory and uses "COMP" + the given date + ".zip".
TEST(ZipMailTexts, ChoicesAndNames) {
  EXPECT_EQ(archiveChoices(), (std::vector<std::string>{"Copiar para area de trabalho", "Anexar ao e-mail            ",
                                                        "Anexar ao e-mail (renomeado)", "Cancelar                    "}));
  EXPECT_EQ(renamedForMail("TM1234.zip"), "TM1234.REN");
  EXPECT_EQ(renamedForMail("/tmp/TM1234.ZIP"), "/tmp/TM1234.REN");
  EXPECT_EQ(desktopCopyName("/tmp/TM1234.zip", "20261215"), "COMP20261215.zip");
}

// Three files of 600 KB in all; the mask typed twice, then the third choice: the archive
// renamed to .REN goes to the mail program and is deleted once the user says so.
TEST(ZipMail, CollectsByMaskConfirmsAndMailsTheRenamedArchive) {
  // The mask is entered as "*.dat" and again as "*.DAT", so the count must stay at 3 files. Esc
  // leaves the mask window, "S" confirms, two Downs reach the third choice, Enter picks it, and
  // "x" is the key pressed once the mail is prepared.
  const std::string keys = "*.dat\r" + kLookInDialog + "*.DAT\r" + kEsc + "S" + kDown + kDown + "\r" + "x";
  MailFixture f(keys);
  fs::create_directory(f.path("saida"));
  // Three files of 200 * 1024 bytes each give the "600KB" on the count line.
  for (const char* n : {"A.DAT", "B.DAT", "C.DAT"}) writeFile(f.path(n), std::string(200 * 1024, n[0]));
  f.screen().fillPattern();
  const std::string before = scr::screen().saveAll();
  zipAndSend({std::nullopt, "TM1234", "saida", false});

  // Row 13, columns 11 to 69, is the count line inside the window, trimmed on the right.
  EXPECT_EQ(rt::rtrim(f.dialogScreen().at(13).substr(11, 59)), "3 arquivo(s) na lista, 600KB");
  EXPECT_EQ(scr::screen().saveAll(), before) << "the screen is put back";
  EXPECT_EQ(f.mailArguments(), "--attach\n" + f.path("saida/TM1234.REN") + "\n");
  EXPECT_FALSE(fs::exists(f.path("saida/TM1234.REN"))) << "deleted once the mail was prepared";
  EXPECT_FALSE(fs::exists(f.path("saida/TM1234.zip")));
  const std::string a(200 * 1024, 'A'), b(200 * 1024, 'B'), c(200 * 1024, 'C');
  // The copy under recebido holds all three entries in order with their full contents, so renaming
  // to .REN did not alter the archive.
  EXPECT_EQ(testing::zipEntries(f.path("recebido/TM1234.REN"), today()), "A.DAT|" + a + "\nB.DAT|" + b + "\nC.DAT|" + c + "\n");
}

TEST(ZipMail, TheMaskWindowAndItsCountLine) {
  // The mask is entered, Esc leaves the window, and "N" refuses the confirmation, so nothing is
  // packed.
  MailFixture f("*.DAT\r" + kLookInDialog + kEsc + "N");
  for (const char* n : {"A.DAT", "B.DAT", "C.DAT"}) writeFile(f.path(n), std::string(200 * 1024, 'x'));
  zipAndSend({});
  // The window from (10,10) to (14,70): title, the question at (12,11), the count at (13,11).
  const std::vector<std::string> rows = f.dialogScreen();
  ASSERT_EQ(rows.size(), 25u);
  // Converts the int row to a size_t index.
  auto rowOf = [&](int r) { return rows[static_cast<std::size_t>(r)]; };
  EXPECT_NE(rowOf(10).substr(10, 61).find("Compactar e enviar"), std::string::npos) << rowOf(10);
  EXPECT_EQ(rowOf(12).substr(11, 15), "Arquivo : *.DAT");
  EXPECT_EQ(rt::rtrim(rowOf(13).substr(11, 59)), "3 arquivo(s) na lista, 600KB");
  EXPECT_FALSE(f.mailArguments().size()) << "refused: nothing packed, nothing sent";
}

TEST(ZipMail, TudoInAnyCaseTakesTheStandardSetAndTheFirstChoiceCopiesToTheDesktop) {
  // "#tudo" in lower case picks the standard set. Esc, "S" and Enter then take the first choice,
  // the desktop copy.
  MailFixture f("#tudo\r" + kEsc + "S" + "\r");
  fs::create_directories(f.path("saida"));
  fs::create_directories(f.path("Desktop"));
  // Only RIITEM.DBF and AMPLIAR.INI are expected in the archive, so NOTAS.TXT checks that "#tudo"
  // leaves out files outside the set.
  for (const char* n : {"RIITEM.DBF", "AMPLIAR.INI", "NOTAS.TXT"}) writeFile(f.path(n), n);
  const std::string desktop = f.path("Desktop");
  // Makes the desktop folder resolve to the fixture's Desktop directory.
  StandIn special("GETSPECIALFOLDER", [&](std::span<rt::Value>) { return rt::Value(desktop); });
  zipAndSend({std::nullopt, "TM9", "saida", false});
  const std::string copy = "COMP" + today() + ".zip";
  EXPECT_EQ(testing::zipEntries(f.path(copy), today()), "RIITEM.DBF|RIITEM.DBF\nAMPLIAR.INI|AMPLIAR.INI\n");
  EXPECT_EQ(readFile(f.path("Desktop/" + copy)), readFile(f.path(copy)));
  EXPECT_TRUE(fs::exists(f.path("saida/TM9.zip")));
  EXPECT_EQ(f.mailArguments(), "");
}

TEST(ZipMail, TheSecondChoiceMailsTheArchive) {
  // A file list is given, so there is no mask window. "S" confirms, one Down reaches the second
  // choice, and "x" follows the mail.
  MailFixture f(std::string("S") + kDown + "\r" + "x");
  writeFile(f.path("A.TXT"), "a");
  zipAndSend({std::vector<std::string>{"A.TXT"}, "TM5", ".", false});
  EXPECT_EQ(f.mailArguments(), "--attach\n" + f.path("TM5.zip") + "\n");
  EXPECT_EQ(testing::zipEntries(f.path("recebido/TM5.zip"), today()), "A.TXT|a\n");
  EXPECT_FALSE(fs::exists(f.path("TM5.zip")));
}

TEST(ZipMail, CancelKeepsTheArchiveAndSendsNothing) {
  // Three Downs reach Cancelar, the fourth choice.
  MailFixture f(std::string("S") + kDown + kDown + kDown + "\r");
  writeFile(f.path("A.TXT"), "a");
  zipAndSend({std::vector<std::string>{"A.TXT"}, "TM5", ".", false});
  EXPECT_EQ(f.mailArguments(), "");
  EXPECT_TRUE(fs::exists(f.path("TM5.zip")));
  EXPECT_EQ(testing::zipEntries(f.path("TM5.zip"), today()), "A.TXT|a\n");
  EXPECT_FALSE(fs::exists(f.path("COMP" + today() + ".zip")));
}

TEST(ZipMail, QuietModeAsksNothingAndCopiesAfterFiveSeconds) {
  MailFixture f;  // no keys: any question would end the test run
  writeFile(f.path("A.TXT"), "a");
  fs::create_directories(f.path("Desktop"));
  const std::string desktop = f.path("Desktop");
  StandIn special("GETSPECIALFOLDER", [&](std::span<rt::Value>) { return rt::Value(desktop); });
  rt::Array files{rt::Value("A.TXT")};
  // Calls the routine by its registered name. The fourth argument true turns on quiet mode.
  rt::registry().call("_ZIPMAIL", {rt::Value::array(files), rt::Value("TM7"), rt::Value("."), rt::Value(true)});
  const std::string copy = "COMP" + today() + ".zip";
  EXPECT_EQ(testing::zipEntries(f.path(copy), today()), "A.TXT|a\n");
  EXPECT_EQ(readFile(f.path("Desktop/" + copy)), readFile(f.path(copy)));
  // The backend clock must have advanced at least 5000, the five-second wait before the copy.
  EXPECT_GE(f.screen().backend().clock(), 5000);
}

TEST(ZipMail, TudoInQuietModeStartsAHiddenSecondCopyAndReturns) {
  MailFixture f("#TUDO\r");
  writeFile(f.path("RIITEM.DBF"), "x");
  std::vector<std::string> calls;
  StandIn shell("SHELL_EXECUTE", [&](std::span<rt::Value> args) {
    std::string call;
    // Each argument is recorded as its text, its integer or NIL, followed by "|".
    for (const rt::Value& a : args) call += (a.isText() ? a.text() : a.isNumber() ? std::to_string(a.asInt()) : "NIL") + "|";
    calls.push_back(call);
    return rt::Value();
  });
  zipAndSend({std::nullopt, "TM1", ".", true});
  ASSERT_EQ(calls.size(), 1u);
  // The only call starts the program's own executable with "/COMPACTA"; no archive is made by this
  // call and no time passes.
  EXPECT_EQ(calls[0], os::executablePath() + "|NIL|0|/COMPACTA|");
  EXPECT_FALSE(fs::exists(f.path("TM1.zip")));
  EXPECT_EQ(f.screen().backend().clock(), 0) << "returned at once";
}

TEST(ZipMail, AnEmptyListOrARefusalEndsWithoutAnArchive) {
  MailFixture f(kEsc);
  fs::create_directories(f.path("tmp"));
  testsupport::ScopedEnv temp("TEMP");
  temp.set(f.path("tmp").c_str());
  zipAndSend({});
  EXPECT_TRUE(fs::is_empty(f.path("tmp")));
}

TEST(ZipMail, AltF5BoundByNameOpensTheDialog) {
  MailFixture f(kLookInDialog + kEsc + "x");
  scr::Screen& s = scr::screen();
  const scr::KeyAction previous = s.setKey(-34, rt::Value("_ZIPMAIL"));
  s.pushKey(-34);
  // inkey runs the binding, which consumes kLookInDialog and Esc, and then returns the queued 'x'.
  EXPECT_EQ(s.inkey(0.0), 'x');
  s.setKey(-34, previous);
  ASSERT_EQ(f.dialogScreen().size(), 25u);
  EXPECT_NE(f.dialogScreen()[10].find("Compactar e enviar"), std::string::npos) << f.dialogScreen()[10];
}

}  // namespace
}  // namespace mail
