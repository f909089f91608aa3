// ATTACHMAIL with a stand-in xdg-email: each file one argument after "--attach", in full; the
// file deleted only when asked and once the user says the mail is prepared; without a mail
// program only the bottom-row message, nothing sent and nothing deleted. START's e-mail choice
// reaches it.
#include "lib/mail/attach_mail.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/mail/mail_test_support.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace mail {
namespace {

using testing::kLook;
using testing::MailFixture;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// The names carry accents, quotes and shell syntax, and each must reach the mail program as
// exactly one argument.
TEST(AttachMail, EachFileArrivesWholeAsOneArgument) {
  MailFixture f;
  const std::vector<std::string> names{"Relatório de março.zip", "a'b\"c.zip", "$(touch HACKED) `id`; x.zip"};
  for (const std::string& n : names) writeFile(f.path(n), n);
  rt::Array list;
  for (const std::string& n : names) list.push_back(rt::Value(n));
  rt::registry().call("ATTACHMAIL", {rt::Value::array(list)});
  // The argument record has one argument per line, "--attach" before each full path.
  EXPECT_EQ(f.mailArguments(), "--attach\n" + f.path(names[0]) + "\n--attach\n" + f.path(names[1]) + "\n--attach\n" +
                                   f.path(names[2]) + "\n");
  for (const std::string& n : names) {
    // Without deleteAfterwards every file stays.
    EXPECT_TRUE(fs::exists(f.path(n))) << "not asked to delete " << n;
    EXPECT_EQ(readFile(f.path("recebido/" + n)), n);
  }
  // No HACKED file shows the third name was never run as a command.
  EXPECT_FALSE(fs::exists(f.path("HACKED")));
}

TEST(AttachMail, TheFileIsDeletedOnceTheUserSaysTheMailIsPrepared) {
  // The string passed to the fixture scripts the keys the user presses while waiting.
  MailFixture f(std::string(1, kLook) + "x");
  writeFile(f.path("TM1.zip"), "zip");
  f.screen().fillPattern();
  const std::string before = scr::screen().saveAll();
  attachToMail({"TM1.zip"}, true);
  EXPECT_EQ(f.mailArguments(), "--attach\n" + f.path("TM1.zip") + "\n");
  EXPECT_EQ(readFile(f.path("recebido/TM1.zip")), "zip");
  // The file is gone only after the scripted key was taken as "mail prepared".
  EXPECT_FALSE(fs::exists(f.path("TM1.zip")));
  const std::string seen = f.screen().snapshotText();
  EXPECT_NE(seen.find("Aguardando prepara\x87\xC6o do e-mail..."), std::string::npos) << seen;
  // Once the deletion is done, the screen saved at the start is put back.
  EXPECT_EQ(scr::screen().saveAll(), before) << "the screen is put back";
}

TEST(AttachMail, WithoutAMailProgramNothingIsSentOrDeleted) {
  // -1 removes the mail program entirely; exit codes 3 and 4 must also read as no mail program.
  for (int exitCode : {-1, 3, 4}) {  // -1: no xdg-email at all
    MailFixture f("", exitCode < 0 ? 0 : exitCode);
    if (exitCode < 0) f.withoutMailProgram();
    writeFile(f.path("TM1.zip"), "zip");
    attachToMail({"TM1.zip"}, true);
    // With no mail program the file is kept, even though deletion was asked for.
    EXPECT_TRUE(fs::exists(f.path("TM1.zip"))) << exitCode;
    // Row 24 is the bottom row; its first 58 columns must hold the message padded with blanks.
    EXPECT_EQ(f.screen().row(24).substr(0, 58), rt::padRight("Sendmail não encontrado !"_cp850.str(), 58)) << exitCode;
  }
}

TEST(AttachMail, StartOffersTheMailAndSendsTheFile) {
  MailFixture f(std::string(1, kLook) + "E");
  writeFile(f.path("RELAT.PDF"), "%PDF");
  // START is called with a fourth argument of true, and the scripted key E picks the e-mail choice
  // from its menu.
  rt::registry().call("START", {rt::Value("RELAT.PDF"), rt::Value(), rt::Value(), rt::Value(true)});
  EXPECT_NE(f.screen().snapshotText().find("E-Enviar e-mail"), std::string::npos) << f.screen().snapshotText();
  EXPECT_EQ(f.mailArguments(), "--attach\n" + f.path("RELAT.PDF") + "\n");
  // START does not ask for deletion, so the file remains.
  EXPECT_TRUE(fs::exists(f.path("RELAT.PDF")));
}

}  // namespace
}  // namespace mail
