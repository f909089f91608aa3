/*
 * Exercises interruptKey's paths with DialogFolderFixture feeding the keys and giving the folder
 * for ERRO.LOG: the first call only arms, " Nâo " keeps the program going, a routine's own action
 * runs once, and " Sim " ends the run through QuitRequest. It also checks the report and trace
 * texts directly. clearState runs before and after each test because the variables and the key
 * binding are shared.
 */
#include "lib/menus/interrupt_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace menus {
namespace {

using ui::testing::DialogFolderFixture;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void clearState() {
  rt::variables().erase("LSTTBREAK");
  rt::variables().erase("CROTBREAK");
  scr::screen().setKey(kInterruptKey, rt::Value());
}

TEST(InterruptKey, TheFirstCallOnlyArms) {
  DialogFolderFixture d;
  clearState();
  EXPECT_TRUE(interruptKey({}).logicalOr(false));
  EXPECT_TRUE(rt::variables().get("LSTTBREAK").logicalOr(false));
  EXPECT_FALSE(scr::screen().getKey(kInterruptKey).isNil());
  clearState();
}

TEST(InterruptKey, AnsweredNaoTheProgramGoesOnWithTheKeyBound) {
  // The right-arrow sequence moves to the second button, " Nâo ", and Enter picks it.
  DialogFolderFixture d("\x1b[C\r");
  clearState();
  rt::variables().set("LSTTBREAK", rt::Value(true));
  EXPECT_TRUE(interruptKey({}).logicalOr(false));
  EXPECT_FALSE(scr::screen().getKey(kInterruptKey).isNil());
  // No log file means the run was not ended.
  EXPECT_FALSE(std::ifstream(d.path("ERRO.LOG")).good());
  clearState();
}

TEST(InterruptKey, ARoutinesOwnActionRunsOnceInsteadOfTheQuestion) {
  DialogFolderFixture d;
  clearState();
  // Static so that the captureless lambda registered below can count its runs.
  static int runs = 0;
  runs = 0;
  rt::registry().add("ACAOPROPRIA", [](std::span<rt::Value>) {
    ++runs;
    return rt::Value("feito");
  });
  rt::variables().set("LSTTBREAK", rt::Value(false));
  // Given with "()" to show the name is stripped before the routine is looked up.
  rt::variables().set("CROTBREAK", rt::Value("ACAOPROPRIA()"));
  EXPECT_EQ(interruptKey({}).textOr(""), "feito");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(rt::variables().get("CROTBREAK").text(), "");
  // LSTTBREAK is true again after the action, because interruptKey re-arms.
  EXPECT_TRUE(rt::variables().get("LSTTBREAK").logicalOr(false));
  rt::registry().remove("ACAOPROPRIA");
  clearState();
}

TEST(InterruptKey, AnsweredSimTheRunEndsThroughTheQuitPath) {
  // Enter alone picks the first button, " Sim ".
  DialogFolderFixture d("\r");
  clearState();
  rt::variables().set("LSTTBREAK", rt::Value(true));
  int code = -1;
  {
    // The frame is opened in an inner scope so that the trace's first line is
    // CADASTRO->GRAVACLIENTE, after interruptKey drops its own frame.
    RT_FRAME("CADASTRO", "GRAVACLIENTE");
    try {
      interruptKey({"GRAVACLIENTE", 12, "CNOME"});
    } catch (const rt::QuitRequest& q) {
      code = q.exitCode;
    }
  }
  EXPECT_EQ(code, 0);
  // Screen rows are padded to 80 columns.
  EXPECT_EQ(d.screen().row(0), rt::padRight("Sistema Interrompido. ", 80));
  EXPECT_EQ(d.screen().row(1), rt::padRight("--------------------- ", 80));
  EXPECT_EQ(d.screen().row(2).substr(0, 57), "Programa: GRAVACLIENTE Linha: 0012 Vari\xA0vel: CNOME Data: ");
  std::string log = readFile(d.path("ERRO.LOG"));
  EXPECT_NE(log.find("Sistema interrompido \r\nCADASTRO->GRAVACLIENTE("), std::string::npos) << log;
  clearState();
}

TEST(InterruptKey, ReportAndTrace) {
  EXPECT_EQ(interruptReport({"MENU", 7, ""}, "15/12/26", "10:00:00"),
            (std::vector<std::string>{"Sistema Interrompido. ", "--------------------- ",
                                      "Programa: MENU Linha: 0007 Data: 15/12/26 Hora: 10:00:00", ""}));
  // An empty place leaves only the date and time, with a leading space.
  EXPECT_EQ(interruptReport({}, "15/12/26", "10:00:00")[2], " Data: 15/12/26 Hora: 10:00:00");
  std::vector<rt::FrameInfo> frames{{"CADASTRO", "GRAVA", 42}, {"MENUPRINCIPAL", "MENU", 7}};
  EXPECT_EQ(callTrace(frames), "\r\nCADASTRO->GRAVA(42)\r\nMENU(7)");
}

}  // namespace
}  // namespace menus
