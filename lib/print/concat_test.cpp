// CONCAT: expansion of the vertical-bar templates, and what it does with texts it cannot
// expand.
#include "lib/print/concat.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/print/print_test_support.h"
#include "platform/runtime/registry.h"

namespace lprint {
namespace {

using testing::kLook;
using testing::PrintFolder;

// A routine the host program would give: the name of the report page.
class PageNameRoutine {
 public:
  // Registers ARQREF for as long as the object lives, so "ARQREF()" in a template gives "REL0042";
  // the destructor removes it again, which is why a later test without this object meets an
  // ARQREF() that cannot be evaluated.
  PageNameRoutine() {
    rt::registry().add("ARQREF", [](std::span<rt::Value>) { return rt::Value("REL0042"); });
  }
  ~PageNameRoutine() { rt::registry().remove("ARQREF"); }
};

// Traced cases: "PED|VENDA|-|VENDA * 2|" is "PED", 15, "-" and 30, so "PED15-30"; in "A|VENDA" the
// bar has no partner, so VENDA runs to the end of the text; "|VAZIO|X" adds nothing for the empty
// value; the second case loses its outer blanks to the default trim; .T. converts to "Verdadeiro".
TEST(Concat, ExpandsTheExpressionsBetweenBars) {
  PrintFolder f;
  PageNameRoutine page;
  rt::variables().set("VENDA", rt::Value(15));
  rt::variables().set("VAZIO", rt::Value(""));
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"HTML\\|ARQREF()|.HTM", "HTML\\REL0042.HTM"},
      {"  |ARQREF()|.TXT  ", "REL0042.TXT"},
      {"sem barras", "sem barras"},
      {"PED|VENDA|-|VENDA * 2|", "PED15-30"},
      {"DATA |CTOD('05/03/20')|", "DATA 05/03/20"},
      {"SIM=|.T.|", "SIM=Verdadeiro"},
      {"A|VENDA", "A15"},
      {"|VAZIO|X", "X"},
      {"L1@QL@L2", "L1\r\nL2"},
      {"A\r\n|\r\nB", "A\r\n|\r\nB"},
      {"|", "|"},
  };
  // textOr gives "<not text>" for a result that is not a text, so a failing case shows that
  // instead of an empty string, and the streamed template names the case.
  for (const Case& c : cases) EXPECT_EQ(concat(c.text).textOr("<not text>"), c.expected) << c.text;
  // Valid templates pass the check without any record or dialog.
  EXPECT_TRUE(f.handler.records.empty());
  EXPECT_EQ(f.screen().snapshotText(), "") << "nothing was asked";
}

// CONCAT is called through the registry with positional arguments; as the checks show, the third
// is the trim flag, the fourth replaces an empty value and the fifth is the convert flag.
TEST(Concat, OptionsOfTheRoutine) {
  PrintFolder f;
  rt::variables().set("VAZIO", rt::Value(""));
  rt::variables().set("LISTA", rt::list(1, 2));
  auto call = [](std::vector<rt::Value> args) { return rt::registry().call("CONCAT", std::move(args)); };
  EXPECT_EQ(call({rt::Value(" A|VAZIO|B "), rt::Value(";"), rt::Value(false)}).text(), " AB ") << "not trimmed";
  EXPECT_EQ(call({rt::Value("A|VAZIO|B"), rt::Value(), rt::Value(), rt::Value("-")}).text(), "A-B") << "default";
  // With converting off, the array in LISTA is returned itself rather than joined to "A" and "B".
  rt::Value list = call({rt::Value("A|LISTA|B"), rt::Value(), rt::Value(), rt::Value(), rt::Value(false)});
  ASSERT_TRUE(list.isArray()) << "without converting, a value that is not a text is the result";
  EXPECT_EQ(list.arr().size(), 2u);
  // "2+3" is a number, so with converting off the result is that number and not "N5".
  EXPECT_EQ(call({rt::Value("N|2+3|"), rt::Value(), rt::Value(), rt::Value(), rt::Value(false)}).isNumber(), true);
}

// ARQREF is not registered here, so the check refuses it and the whole result is empty rather than
// "HTML\.HTM"; the queued keys answer the alerts the three calls raise.
TEST(Concat, AnExpressionThatCannotBeEvaluatedEmptiesTheResultAfterItsAlert) {
  PrintFolder f(std::string(1, kLook) + "\r" + "\r" + "\r");
  EXPECT_EQ(concat("HTML\\|ARQREF()|.HTM").textOr("<not text>"), "");
  EXPECT_EQ(f.screen().dialogRows(),
            (std::vector<std::string>{"Aten\x87\x84o", "Expressao inv\xA0lida", "ARQREF()",
                                      "Verificar configura\x87\x84o \x13", "", "Ok     Mostrar string"}));
  EXPECT_EQ(concat("A|1 +|B").textOr("<not text>"), "") << "a wrong text is refused the same way";
  EXPECT_EQ(concat("ABC|").textOr("<not text>"), "") << "a last bar without an expression: the empty one is refused";
  EXPECT_TRUE(f.handler.records.empty()) << "the check raises nothing";
}

// The keys queued first pick the dialog's second button; the dialog it opens holds the whole
// template, not only the failing expression.
TEST(Concat, ShowStringShowsTheTemplate) {
  PrintFolder f("M" + std::string(1, kLook) + "\r");
  EXPECT_EQ(concat("HTML\\|ARQREF()|.HTM").textOr("<not text>"), "");
  EXPECT_EQ(f.screen().dialogRows(), (std::vector<std::string>{"HTML\\|ARQREF()|.HTM", "", "Ok"}));
}

// NAOEXISTE() fails when it is evaluated; with MSG_CONCAT false nothing is shown, its part adds
// nothing and the failure reaches ERRO.LOG.
TEST(Concat, QuietModesAndTheDebugLog) {
  PrintFolder f;
  rt::variables().set("MSG_CONCAT", rt::Value(false));
  EXPECT_EQ(concat("A|NAOEXISTE()|B").textOr("<not text>"), "AB") << "no alert: the failure adds nothing";
  EXPECT_EQ(f.screen().snapshotText(), "");
  std::string log;
  ASSERT_TRUE(cfg::fmemoRead("ERRO.LOG", log));
  EXPECT_NE(log.find("NAOEXISTE"), std::string::npos) << "the failure is in the error log";

  // With CHKCONCAT defined the check is skipped, and DBGCONCAT rewrites CONCAT.LOG for each
  // expression, so after "1+1" and "2+2" only "2+2" is left.
  rt::variables().erase("MSG_CONCAT");
  rt::variables().set("CHKCONCAT", rt::Value(true));
  rt::variables().set("DBGCONCAT", rt::Value(true));
  EXPECT_EQ(concat("|1+1|x|2+2|").textOr("<not text>"), "2x4");
  std::string debug;
  ASSERT_TRUE(cfg::fmemoRead("CONCAT.LOG", debug));
  EXPECT_EQ(debug, "2+2") << "the log holds the last expression";
}

}  // namespace
}  // namespace lprint
