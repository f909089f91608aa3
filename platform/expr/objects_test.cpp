// Sends in the expression language: obj:method(args), obj:var, obj:var := x, with a small
// class defined here the way the library's classes are defined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/expr/test_helpers.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"

namespace expr {
namespace {

using testing::expectAll;
using testing::RecordedErrors;
using testing::show;

// A function-local static shared by every test here; the release test clears it before checking
// it.
std::vector<std::string>& releasedAccounts() {
  static std::vector<std::string> names;
  return names;
}

// Defines the class with three variables and their initial values, three methods and a release
// callback; the tests reach it through the upper-case name TCONTAEXPR.
rt::ClassRegistration accountClass([] {
  rt::ClassDef c("tContaExpr");
  c.var("Titular", rt::Value("")).var("Saldo", rt::Value(0)).var("Lancamentos", rt::Value::array());
  c.method("Init", [](rt::Instance& self, std::span<rt::Value> args) {
    // Variables are looked up in upper case, the form the lexer gives names, which is why
    // "c:titular" in the tests reads TITULAR.
    self.var("TITULAR") = rt::arg(args, 0).textOr("");
    // Answering self lets sends chain, as "C:Deposita(10):Deposita(5):Saldo" does.
    return self.self();
  });
  c.method("Deposita", [](rt::Instance& self, std::span<rt::Value> args) {
    self.var("SALDO") = rt::Value(self.var("SALDO").asInt() + rt::arg(args, 0).intOr(0));
    self.var("LANCAMENTOS").arr().push_back(rt::arg(args, 0));
    return self.self();
  });
  // Gives the balance through its argument (passed by reference) and answers .T.
  c.method("SaldoEm", [](rt::Instance& self, std::span<rt::Value> args) {
    // Writing args[0] reaches the caller's variable when it was passed with "@": after
    // "C:SaldoEm(@X)" the test reads X as 43.
    if (!args.empty()) args[0] = self.var("SALDO");
    return rt::Value(true);
  });
  // Keeps the holder's name on each release, so a test sees when, and which, instance went away.
  c.onRelease([](rt::Instance& self) { releasedAccounts().push_back(self.var("TITULAR").text()); });
  return c;
});

class ObjectSends : public testing::CleanRuntimeTest {};

// Deposits of 10 and 5 give 15; after ":= 40" and "+= 2", "C:Saldo++" answers the old 42 and
// leaves 43; Lancamentos holds both deposits, so its length is 2 and element 2 is 5.
TEST_F(ObjectSends, MethodsAndVariablesAnswerInExpressions) {
  evaluate("C := TCONTAEXPR():New('Ana')");
  expectAll({
      {"VALTYPE(C)", "C:O"},
      {"C:Titular", "C:Ana"},
      {"c:titular", "C:Ana"},
      {"C:ClassName()", "C:tContaExpr"},
      {"C:Deposita(10):Deposita(5):Saldo", "N:15"},
      {"C:Saldo := 40", "N:40"},
      {"C:Saldo += 2", "N:42"},
      {"C:Saldo++", "N:42"},
      {"C:Saldo", "N:43"},
      {"LEN(C:Lancamentos)", "N:2"},
      {"C:Lancamentos[2]", "N:5"},
      {"X := 0", "N:0"},
      {"C:SaldoEm(@X)", ".T."},
      {"X", "N:43"},
      {"{|o| o:Titular + '!'}", "B:{|o| o:Titular + '!'}"},
      {"EVAL({|o| o:Titular + '!'}, C)", "C:Ana!"},
      {"IIF(C:Saldo > 40, 'rico', 'pobre')", "C:rico"},
      {"C == C", ".T."},
      {"TCONTAEXPR():New('Ana') == C", ".F."},
  });
}

// Each case gets its own RecordedErrors whose handler substitutes "sub"; the message cases expect
// code 13 under the sent name, the assignment expects code 16 under the name with a leading "_".
TEST_F(ObjectSends, AnUnknownMessageRaisesAndGoesOnWithTheSubstitute) {
  evaluate("C := TCONTAEXPR():New('Bia')");
  struct Case {
    const char* text;
    int genCode;
    const char* operation;
  } cases[] = {
      {"C:Voa()", 13, "VOA"},
      {"C:Voa", 13, "VOA"},
      {"C:Asa := 1", 16, "_ASA"},
      {"(5):Titular", 13, "TITULAR"},
      {"'texto':Len()", 13, "LEN"},
  };
  for (const Case& c : cases) {
    RecordedErrors errors;
    errors.answer = [](rt::ErrorRecord&) { return rt::HandlerAnswer::substitute(rt::Value("sub")); };
    rt::Value v = evaluate(c.text);
    ASSERT_EQ(errors.records.size(), 1u) << c.text;
    EXPECT_EQ(errors.records[0].genCode, c.genCode) << c.text;
    EXPECT_EQ(errors.records[0].subsystem, "BASE") << c.text;
    EXPECT_EQ(errors.records[0].operation, c.operation) << c.text;
    // Only the code 13 cases check the substitute as the result; the failed assignment is checked
    // by the read of Titular after the loop.
    if (c.genCode == 13) EXPECT_EQ(show(v), "C:sub") << c.text;
  }
  // The assignment that failed changed nothing.
  expectAll({{"C:Titular", "C:Bia"}});
}

// Every text must fail to compile; "Y:=3" then checks that ":=" lexes as one token and is not
// split into ":" and "=".
TEST_F(ObjectSends, BadSendsAreSyntaxErrors) {
  for (const char* text : {"C:", "C:5", "C:Titular() := 1", "C::Titular", ":Titular", "C:(1)"}) {
    rt::Result<Expression> compiled = tryCompile(text);
    EXPECT_FALSE(compiled.isOk()) << text;
  }
  // The colon of an assignment is still one token.
  expectAll({{"Y:=3", "N:3"}});
}

// D and E share one instance: dropping D releases nothing, and only dropping E releases it.
TEST_F(ObjectSends, TheObjectIsReleasedWhenTheLastVariableLetsGo) {
  releasedAccounts().clear();
  evaluate("D := TCONTAEXPR():New('Caio')");
  evaluate("E := D");
  evaluate("D := NIL");
  EXPECT_TRUE(releasedAccounts().empty());
  evaluate("E := 0");
  EXPECT_EQ(releasedAccounts(), std::vector<std::string>{"Caio"});
  // An object made and dropped in one expression is released at its end.
  evaluate("TCONTAEXPR():New('Davi'):Deposita(1):Saldo");
  EXPECT_EQ(releasedAccounts().back(), "Davi");
}

}  // namespace
}  // namespace expr
