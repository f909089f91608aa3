// START: the choices offered for files, folders and long names; acting at once; the dialog and
// the routine each choice calls (recorded in place of ABRIRPASTA, SHELL_EXECUTE and MYRUN).
#include "lib/os/file_offer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "lib/os/command_run.h"
#include "lib/os/launch_test_support.h"
#include "platform/os/paths.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"
#include "tests/support/scoped_env.h"

namespace los {
namespace {

using testing::kLook;
using testing::LaunchFixture;

// Puts a recorder in place of a routine for the life of the object.
class RoutineRecorder {
 public:
  explicit RoutineRecorder(std::string name) : name_(std::move(name)) {
    if (const rt::Routine* r = rt::registry().find(name_)) original_ = *r;
    rt::registry().add(name_, [this](std::span<rt::Value> args) {
      std::string call;
      for (const rt::Value& a : args) call += (a.isText() ? a.text() : std::string(1, a.typeLetter())) + "|";
      calls_.push_back(call);
      return rt::Value();
    });
  }
  ~RoutineRecorder() {
    if (original_) rt::registry().add(name_, original_);
    else rt::registry().remove(name_);
  }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::string name_;
  rt::Routine original_;
  std::vector<std::string> calls_;
};

struct Recorders {
  RoutineRecorder folder{"ABRIRPASTA"}, shell{"SHELL_EXECUTE"}, run{"MYRUN"}, mail{"ATTACHMAIL"};
  std::string all() const {
    std::string out;
    for (const auto* r : {&folder, &shell, &run, &mail})
      for (const std::string& c : r->calls()) out += c + "\n";
    return out;
  }
};

TEST(FileOffer, ChoicesForFilesFoldersAndLongNames) {
  LaunchFixture f;
  for (const char* name : {"NOTAS.TXT", "ARQ.PDF"}) testsupport::writeFile(f.path(name), "x");
  std::filesystem::create_directory(f.path("saida"));
  const std::vector<std::string> folderOnly{"Ok", "P=Abrir Pasta"};
  const std::vector<std::string> withFile{"Ok", "P=Abrir Pasta", "A=Abrir Arquivo"};
  struct Case {
    std::string path;
    std::optional<int> mode;
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      {"NOTAS.TXT", std::nullopt, folderOnly},
      {"ARQ.PDF", std::nullopt, withFile},
      {"ARQ.PDF", 1, folderOnly},
      {"NOTAS.TXT", 2, withFile},
      {"saida", std::nullopt, folderOnly},
      {"saida", 3, withFile},
      {"FALTA.PDF", std::nullopt, {}},
      {"RELATORIO_DO_MES.PDF", std::nullopt, withFile},  // a long name is offered even when missing
      {f.path("ARQ.PDF"), std::nullopt, withFile},
  };
  for (const Case& c : cases) EXPECT_EQ(fileOfferChoices(c.path, c.mode), c.choices) << c.path;

  testsupport::ScopedEnv path("PATH");
  path.set(f.path("bin").c_str());
  EXPECT_EQ(fileOfferChoices("ARQ.PDF", std::nullopt, true), withFile);
  std::filesystem::create_directory(f.path("bin"));
  f.tool("bin/xdg-email", 0);  // the mail hand-off is there: e-mail is offered
  std::vector<std::string> withMail = withFile;
  withMail.push_back("E-Enviar e-mail");
  EXPECT_EQ(fileOfferChoices("ARQ.PDF", std::nullopt, true), withMail);
  // Without ATTACHMAIL linked the choice is not offered, whatever mail program there is.
  const rt::Routine* attach = rt::registry().find("ATTACHMAIL");
  ASSERT_NE(attach, nullptr);
  const rt::Routine kept = *attach;
  rt::registry().remove("ATTACHMAIL");
  EXPECT_EQ(fileOfferChoices("ARQ.PDF", std::nullopt, true), withFile);
  rt::registry().add("ATTACHMAIL", kept);
}

TEST(FileOffer, ActingAtOnceCallsTheRoutineOfTheChoice) {
  LaunchFixture f;  // no keys: an alert shown by mistake would end the test run
  std::filesystem::create_directories(f.path("MEUS DADOS"));
  std::filesystem::create_directory(f.path("saida"));
  for (const char* name : {"ARQ.PDF", "RELATORIO.PDF", "RELAT001.PDF", "MEUS DADOS/ARQ.PDF", "A&DEL.PDF"})
    testsupport::writeFile(f.path(name), "x");
  const std::string spaced = os::joinPath(f.path("MEUS DADOS"), "ARQ.PDF");
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"ARQ.PDF", "MYRUN:" + interpreterPath() + " /C START " + f.path("ARQ.PDF") + "|"},
      // A name of more than 12 characters (name and extension) is used as given, not made full.
      {"RELATORIO.PDF", "SHELL_EXECUTE:RELATORIO.PDF|"},
      {"RELAT001.PDF", "MYRUN:" + interpreterPath() + " /C START " + f.path("RELAT001.PDF") + "|"},
      {spaced, "SHELL_EXECUTE:" + spaced + "|"},
      // A short name holding a character the interpreter acts on never reaches it.
      {"A&DEL.PDF", "SHELL_EXECUTE:" + f.path("A&DEL.PDF") + "|"},
      {"saida", "ABRIRPASTA:" + f.path("saida") + "|"},
  };
  for (const Case& c : cases) {
    Recorders r;
    offerFile(c.path, kStartAtOnce);
    std::string got;
    if (!r.run.calls().empty()) got = "MYRUN:" + r.run.calls()[0];
    if (!r.shell.calls().empty()) got = "SHELL_EXECUTE:" + r.shell.calls()[0];
    if (!r.folder.calls().empty()) got = "ABRIRPASTA:" + r.folder.calls()[0];
    EXPECT_EQ(got, c.expected) << c.path;
    EXPECT_EQ(r.all().find('\n'), r.all().size() - 1) << "exactly one call for " << c.path << ": " << r.all();
  }
}

TEST(FileOffer, TheDialogShowsWhereTheFileIsAndActsOnTheButtonPressed) {
  LaunchFixture f(std::string(1, kLook) + "P" + "\x1b");
  testsupport::writeFile(f.path("ARQ.PDF"), "x");
  f.screen().fillPattern();
  const std::string before = scr::screen().saveAll();
  {
    Recorders r;
    rt::registry().call("START", {rt::Value("ARQ.PDF")});
    EXPECT_EQ(r.all(), f.path("ARQ.PDF") + "|\n");
    ASSERT_EQ(r.folder.calls().size(), 1u);
  }
  const std::string seen = f.screen().snapshotText();
  EXPECT_NE(seen.find("O arquivo est\xA0 dispon\xA1vel em:"), std::string::npos) << seen;
  EXPECT_NE(seen.find("ARQ.PDF"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Selecione a a\x87\xC6o"), std::string::npos) << seen;
  EXPECT_NE(seen.find("A=Abrir Arquivo"), std::string::npos) << seen;
  EXPECT_EQ(scr::screen().saveAll(), before) << "the screen is put back";

  Recorders r;  // Esc: nothing is done
  offerFile("ARQ.PDF", std::nullopt, std::string("Pronto"));
  EXPECT_EQ(r.all(), "");
}

}  // namespace
}  // namespace los
