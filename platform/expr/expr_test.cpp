/*
 * Tests the public face of the expression language through its results, not its tree: each case
 * compiles or evaluates a text and compares show()'s rendering, a type letter, a colon and the
 * value ("N:3.5", "C:ab"), with logicals as ".T."/".F.", nil as "NIL" and arrays in braces.
 * FakeFields supplies in-memory work areas through the installed FieldAccess, and RecordedErrors
 * captures every ErrorRecord raised while it lives, optionally answering them. Run-time variables
 * and registry routines are set inside each test, and tests that add routines remove them again at
 * the end.
 */
#include "platform/expr/expr.h"

#include <gtest/gtest.h>

#include "platform/expr/fake_fields.h"
#include "platform/expr/test_helpers.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/variables.h"

namespace expr {
namespace {

using testing::FakeFields;
using testing::RecordedErrors;
using testing::show;

using testing::Case;
using testing::expectAll;

class ExprTest : public testing::CleanRuntimeTest {};

// Numbers keep the decimals they were written with ("1234.50" stays two places); .Y./.N. read as
// .T./.F.; an empty slot in an array literal is nil; surrounding blanks are ignored.
TEST_F(ExprTest, LiteralsKeepTheirDecimalsAndKinds) {
  expectAll({
      {"12", "N:12"}, {"1234.50", "N:1234.50"}, {".5", "N:0.5"}, {"'ab'", "C:ab"}, {"\"a'b\"", "C:a'b"},
      {"[x\"y]", "C:x\"y"}, {".t.", ".T."}, {".F.", ".F."}, {".y.", ".T."}, {".N.", ".F."}, {"nil", "NIL"},
      {"{1, 'a', .T.}", "{N:1,C:a,.T.}"}, {"{}", "{}"}, {"{1,,3}", "{N:1,NIL,N:3}"}, {"  7  ", "N:7"},
  });
}

// Decimals follow the operator: 1.25 * 2.5 adds them (2 + 1 = 3, "3.125"), while division always
// shows two places, even 10 / 2 as "5.00". "-2 ^ 2" is 4 because unary minus binds tighter than ^;
// "!1 = 2" is !(1 = 2); operators need no blanks around them ("1=1.AND.2=2").
TEST_F(ExprTest, ArithmeticFollowsPrecedenceAndCarriesDecimals) {
  expectAll({
      {"1 + 2.5", "N:3.5"},        {"1.25 * 2.5", "N:3.125"},  {"10 / 4", "N:2.50"},
      {"10 / 2", "N:5.00"},           {"7 % 3", "N:1"},           {"2 ^ 10", "N:1024"},
      {"2 ** 3", "N:8"},           {"-2 ^ 2", "N:4"},          {"2 + 3 * 4", "N:14"},
      {"(2 + 3) * 4", "N:20"},     {"10 - 2 - 3", "N:5"},      {"2 * 3 ^ 2", "N:18"},
      {"100 / 10 / 2", "N:5.00"},     {"- - 3", "N:3"},           {"+4", "N:4"},
      {"1 + 2 = 3", ".T."},        {"!1 = 2", ".T."},          {".NOT. .T. .OR. .T.", ".T."},
      {"!.T. .AND. .F.", ".F."},   {"1 < 2 .AND. 2 < 3", ".T."}, {".F. .OR. 1 = 1 .AND. .F.", ".F."},
      {"2 >= 2", ".T."},           {"1 <> 1", ".F."},          {"1 # 2", ".T."},
      {"1 != 1", ".F."},           {"1=1.AND.2=2", ".T."}, {".T..AND..T.", ".T."},
  });
}

// "-" moves the left side's trailing blanks to the end ("AB  " - "C" gives "ABC  "). Without the
// exact setting "=" compares only as far as the right operand, so "'ABC' = 'AB'" and "'x' = ''"
// are true; "==" always compares exactly.
TEST_F(ExprTest, TextOperatorsAndTheExactSetting) {
  expectAll({
      {"'AB ' + 'C'", "C:AB C"},   {"'AB  ' - 'C'", "C:ABC  "}, {"'ABC' = 'AB'", ".T."},
      {"'AB' = 'ABC'", ".F."},     {"'ABC' == 'AB'", ".F."},    {"'ABC' != 'AB'", ".F."},
      {"'A' < 'B'", ".T."},        {"'BC' $ 'ABCD'", ".T."},    {"'' $ 'ABC'", ".F."},
      {"'x' = ''", ".T."},         {"'ab' == 'ab'", ".T."},
  });
  // The scoped setting lasts to the end of the test, turning "=" into a full comparison.
  rt::ScopedSetting exact(rt::SetId::Exact, rt::Value(true));
  expectAll({{"'ABC' = 'AB'", ".F."}, {"'AB' = 'AB'", ".T."}, {"'x' = ''", ".F."}});
}

// A number may be added on either side of a date; date minus date gives days, 29 here because 2024
// is a leap year.
TEST_F(ExprTest, DateArithmetic) {
  expectAll({
      {"STOD('20240131') + 1", "D:20240201"},
      {"1 + STOD('20240228')", "D:20240229"},
      {"STOD('20240301') - 1", "D:20240229"},
      {"STOD('20240301') - STOD('20240201')", "N:29"},
      {"STOD('20240301') > STOD('20240201')", ".T."},
  });
}

// IIF with no false branch gives nil when the condition is false.
TEST_F(ExprTest, ShortCircuitAndConditionalEvaluateOnlyWhatIsNeeded) {
  // The branches not taken name an undefined routine: evaluating them would raise.
  expectAll({
      {".F. .AND. NOSUCHFN()", ".F."},
      {".T. .OR. NOSUCHFN()", ".T."},
      {"IIF(.T., 1, NOSUCHFN())", "N:1"},
      {"IF(1 > 2, NOSUCHFN(), 'b')", "C:b"},
      {"IIF(.F., 1)", "NIL"},
  });
}

// A bare top-level comma list also gives its last value; [2,1] indexes like [2][1]; the inner
// block reads the outer parameter (5 + 10); a parameter left out is nil; a block shows its source
// exactly as written, blanks included.
TEST_F(ExprTest, ListsArraysAndBlocks) {
  expectAll({
      {"(1, 2, 3)", "N:3"},
      {"1, 2", "N:2"},
      {"{1,2,3}[2]", "N:2"},
      {"{{1,2},{3,4}}[2,1]", "N:3"},
      {"{{1,2},{3,4}}[2][2]", "N:4"},
      {"EVAL({|x, y| x * y}, 3, 4)", "N:12"},
      {"EVAL({|| 5})", "N:5"},
      {"EVAL({|x| EVAL({|y| x + y}, 10)}, 5)", "N:15"},
      {"EVAL({|x| x := x + 1, x * 2}, 1)", "N:4"},
      {"EVAL({|x| x})", "NIL"},
      {"{|x| x + 1}", "B:{|x| x + 1}"},
      {"{ | | 1 }", "B:{ | | 1 }"},
  });
}

// The block is still callable and keeps its text after the Expression that produced it has been
// destroyed.
TEST_F(ExprTest, BlocksOutliveTheTextTheyCameFrom) {
  rt::Value block;
  {
    Expression e = compile("{|n| n * 10}");
    block = e.eval();
  }
  rt::Value args[] = {rt::Value(4)};
  EXPECT_EQ(show(evalBlock(block, args)), "N:40");
  EXPECT_EQ(block.blockRef()->source, "{|n| n * 10}");
}

// Rows run in order on one X: 5, 7, 9, 8, 16, then /= gives 4.00 and every later value keeps two
// decimals. Postfix ++/-- return the old value (X++ gives 4.00, X then 5.00); assigning an unknown
// name creates the variable; a parenthesized name is still a target.
TEST_F(ExprTest, VariablesAssignmentAndIncrement) {
  rt::variables().set("X", rt::Value(5));
  expectAll({
      {"X + 1", "N:6"},   {"m->x", "N:5"},    {"MEMVAR->X", "N:5"}, {"X := 7", "N:7"}, {"X", "N:7"},
      {"X += 2", "N:9"},  {"X -= 1", "N:8"},  {"X *= 2", "N:16"},   {"X /= 4", "N:4.00"}, {"X++", "N:4.00"},
      {"X", "N:5.00"},    {"++X", "N:6.00"},  {"X--", "N:6.00"},    {"--X", "N:4.00"},    {"NOVA := 'n'", "C:n"},
      {"NOVA", "C:n"},    {"A := {1, 2}", "{N:1,N:2}"}, {"A[2] := 9", "N:9"}, {"A", "{N:1,N:9}"},
      {"(X) := 3", "N:3"},
  });
}

TEST_F(ExprTest, FieldsAliasesAndWorkAreas) {
  FakeFields fields;
  // ITENS is area 1 and PROD area 2; opening PROD leaves it selected, so select() returns to
  // ITENS.
  int itens = fields.open("ITENS", {{"REGISTRO", rt::Value("000123")},
                                    {"ITEM", rt::Value("01")},
                                    {"QTDE", rt::Value(rt::Number(2.5, 3, 9))},
                                    {"DATA", rt::Value(rt::Date::fromYmd(2024, 5, 6))}});
  int prod = fields.open("PROD", {{"CODIGO", rt::Value("ABC")}, {"ITEM", rt::Value("P")}});
  fields.select(itens);
  rt::variables().set("ITEM", rt::Value("variable"));
  rt::registry().add("DBSELECTAREA", [&](std::span<rt::Value> a) {
    fields.select(static_cast<int>(a[0].asInt()));
    return rt::Value(true);
  });
  // Aliases match case-insensitively and may be an area number or any expression giving a number
  // or an alias text. STR shows QTDE to 5 places while QTDE * 2 keeps its 3 decimals; FIELD->
  // forces the field and M-> the variable.
  expectAll({
      {"REGISTRO + ITEM", "C:00012301"},        // the field wins over the variable of that name
      {"DTOS(DATA) + ITEM", "C:2024050601"},
      {"STR(QTDE, 14, 5)", "C:       2.50000"},
      {"QTDE * 2", "N:5.000"},
      {"PROD->CODIGO", "C:ABC"},
      {"prod->codigo", "C:ABC"},
      {"2->CODIGO", "C:ABC"},
      {"(1 + 1)->CODIGO", "C:ABC"},
      {"('PROD')->ITEM", "C:P"},
      {"ITENS->ITEM", "C:01"},
      {"FIELD->ITEM", "C:01"},
      {"M->ITEM", "C:variable"},
      {"PROD->(CODIGO + ITEM)", "C:ABCP"},
      {"ITEM", "C:01"},  // the area is back after PROD->(...)
      {"ITEM := '02'", "C:02"},
      {"PROD->CODIGO := 'Z'", "C:Z"},
      {"FIELD->REGISTRO := 'R'", "C:R"},
  });
  // Field positions are 1-based: ITEM is the second field of ITENS, so the assignment ITEM := '02'
  // reached the field, and the variable of that name kept its text.
  EXPECT_EQ(show(fields.value(itens, 2)), "C:02");
  EXPECT_EQ(show(fields.value(prod, 1)), "C:Z");
  EXPECT_EQ(show(fields.value(itens, 1)), "C:R");
  EXPECT_EQ(show(rt::variables().get("ITEM")), "C:variable");
  rt::registry().remove("DBSELECTAREA");
}

// FakeFields counts every fieldPos call: two names looked up once on the first record gives 2
// after all 100 evaluations.
TEST_F(ExprTest, CompiledKeyLooksFieldNamesUpOnlyWhenTheAreaChanges) {
  FakeFields fields;
  int area = fields.open("ITENS", {{"REGISTRO", rt::Value("000123")}, {"ITEM", rt::Value("01")}});
  Expression key = compile("REGISTRO + ITEM");
  ASSERT_TRUE(key.valid());
  for (int record = 0; record < 100; ++record) {
    fields.value(area, 2) = rt::Value(std::to_string(record));
    EXPECT_EQ(show(key.eval()), "C:000123" + std::to_string(record));
  }
  EXPECT_EQ(fields.lookups(), 2);
  // Another table opened in the area: the positions are looked up again, and are right.
  fields.reopen(area, {{"ITEM", rt::Value("X")}, {"REGISTRO", rt::Value("Y")}});
  EXPECT_EQ(show(key.eval()), "C:YX");
  EXPECT_EQ(fields.lookups(), 4);
  // The same compiled key in another work area reads that area's fields.
  fields.open("OUTRA", {{"ITEM", rt::Value("b")}, {"REGISTRO", rt::Value("a")}});
  // Opening OUTRA selects it, and the key follows the current area, so it reads "a" + "b".
  EXPECT_EQ(show(key.eval()), "C:ab");
}

// The routine is resolved at each evaluation, not at compile time: unregistered it raises code 12
// and gives nil, registered it runs, and a lower-case registration replaces the upper-case one
// because registry names ignore case.
TEST_F(ExprTest, CompiledCallsFollowTheRegistry) {
  Expression call = compile("ExprTestRoutine(1)");
  RecordedErrors errors;
  EXPECT_EQ(show(call.eval()), "NIL");  // not registered yet
  ASSERT_EQ(errors.records.size(), 1u);
  EXPECT_EQ(errors.records[0].genCode, 12);
  rt::registry().add("EXPRTESTROUTINE", [](std::span<rt::Value> a) { return a[0]; });
  EXPECT_EQ(show(call.eval()), "N:1");
  rt::registry().add("exprtestroutine", [](std::span<rt::Value>) { return rt::Value("replaced"); });
  EXPECT_EQ(show(call.eval()), "C:replaced");
  rt::registry().remove("EXPRTESTROUTINE");
  EXPECT_EQ(show(call.eval()), "NIL");
  EXPECT_EQ(errors.records.size(), 2u);
}

// A call hands its routine exactly the values written, however many: left-out ones as nil,
// "@" ones written back to their variables afterwards.
TEST_F(ExprTest, CallsPassEveryArgumentAndWriteBackThoseByReference) {
  // Shows its arguments and replaces each by its position.
  rt::registry().add("EXPRTESTARGS", [](std::span<rt::Value> a) {
    std::string shown;
    for (std::size_t i = 0; i < a.size(); ++i) {
      shown += (i ? "|" : "") + show(a[i]);
      // Overwriting each argument with its 1-based position makes write-back visible: a variable
      // passed with @ comes back as its position (@X first gives X = 1, @Y fifth gives Y = 5),
      // while the others keep their texts.
      a[i] = rt::Value(static_cast<int>(i + 1));
    }
    return rt::Value(shown);
  });
  struct Row {
    std::string text;
    std::string result;
    std::string variables;  // X, Y and Z afterwards
  } rows[] = {
      {"ExprTestArgs()", "C:", "C:x C:y C:z"},
      {"ExprTestArgs(,)", "C:NIL|NIL", "C:x C:y C:z"},
      {"ExprTestArgs(X, , 3)", "C:C:x|NIL|N:3", "C:x C:y C:z"},
      {"ExprTestArgs(@X, 'b', @Z)", "C:C:x|C:b|C:z", "N:1 C:y N:3"},
      {"ExprTestArgs(1, 2, 3, @Y)", "C:N:1|N:2|N:3|C:y", "C:x N:4 C:z"},
      {"ExprTestArgs(1, 2, 3, 4, @Y)", "C:N:1|N:2|N:3|N:4|C:y", "C:x N:5 C:z"},
      {"ExprTestArgs(@Z, 2, , 4, 5, 6, @X)", "C:C:z|N:2|NIL|N:4|N:5|N:6|C:x", "N:7 C:y N:1"},
  };
  for (const Row& r : rows) {
    RecordedErrors errors;
    Expression e = compile(r.text);
    // Variables are reset before each round, so both rounds of the same compiled call must give
    // identical results.
    for (int round = 0; round < 2; ++round) {  // a compiled call gives the same each time
      rt::variables().set("X", rt::Value("x"));
      rt::variables().set("Y", rt::Value("y"));
      rt::variables().set("Z", rt::Value("z"));
      EXPECT_EQ(show(e.eval()), r.result) << r.text;
      std::string after = show(*rt::variables().find("X")) + " " + show(*rt::variables().find("Y")) + " " +
                          show(*rt::variables().find("Z"));
      EXPECT_EQ(after, r.variables) << r.text;
    }
    EXPECT_TRUE(errors.records.empty()) << r.text;
  }
  rt::registry().remove("EXPRTESTARGS");
}

// compileExpression goes through the compiler that expr.cpp installs at load; a text that fails
// raises code 7 once and gives an empty function.
TEST_F(ExprTest, TheTableStoreCompilesThroughTheInstalledCompiler) {
  ASSERT_TRUE(rt::hasExpressionCompiler());
  rt::CompiledExpression f = rt::compileExpression("1 + 2");
  ASSERT_TRUE(f);
  EXPECT_EQ(show(f()), "N:3");
  RecordedErrors errors;
  EXPECT_FALSE(rt::compileExpression("1 +"));
  ASSERT_EQ(errors.records.size(), 1u);
  EXPECT_EQ(errors.records[0].genCode, 7);
}

TEST_F(ExprTest, Macros) {
  FakeFields fields;
  fields.open("PROD", {{"CODIGO", rt::Value("ABC")}, {"QTDE", rt::Value(3)}});
  fields.open("ITENS", {{"ITEM", rt::Value("01")}});
  rt::variables().set("CEXPR", rt::Value("1 + 2"));
  rt::variables().set("CAL", rt::Value("PROD"));
  rt::variables().set("CN", rt::Value("QT"));
  rt::variables().set("CV", rt::Value("Y"));
  // "&CEXPR." ends the name at the dot, so "* 2" applies to the macro's result 3; &CAL->CODIGO
  // takes the alias PROD from the variable's text; "&CV := 9" assigns to the variable Y that CV
  // names, creating it.
  expectAll({
      {"&CEXPR", "N:3"},
      {"&CEXPR. * 2", "N:6"},
      {"&(CEXPR)", "N:3"},
      {"&CAL->CODIGO", "C:ABC"},
      {"&CV := 9", "N:9"},
      {"Y", "N:9"},
  });
  // With PROD selected, "&CN.DE" builds the field name QTDE from "QT" plus "DE", and &( )
  // evaluates 'CO' + 'DIGO' and then the name CODIGO.
  fields.select(1);
  expectAll({{"&CN.DE", "N:3"}, {"&('CO' + 'DIGO')", "C:ABC"}});
}

TEST_F(ExprTest, ExpandMacrosReplacesTextVariablesOnly) {
  rt::variables().set("CAL", rt::Value("PROD"));
  rt::variables().set("CN", rt::Value("QT"));
  rt::variables().set("NUM", rt::Value(1));
  // Traced: "&CAL." becomes PROD with its dot consumed; "&CN.DE" becomes QTDE; &NADA (unset) and
  // &NUM (a number) stay as written; "x&" and the lone "&" stay because no letter or underscore
  // follows the "&".
  EXPECT_EQ(expandMacros("Tabela &CAL. e &CN.DE &NADA &NUM x& &"), "Tabela PROD e QTDE &NADA &NUM x& &");
  EXPECT_EQ(expandMacros(""), "");
}

TEST_F(ExprTest, TypeNeverRaises) {
  FakeFields fields;
  fields.open("ITENS", {{"REGISTRO", rt::Value("1")}});
  // A block stored in variable B, so TYPE of a bare name reports its value's letter "B".
  rt::variables().set("B", rt::Value::block("{|| 1}", [](std::span<rt::Value>) { return rt::Value(1); }));
  struct TypeCase {
    const char* text;
    const char* type;
  };
  const TypeCase cases[] = {
      {"1+1", "N"},       {"'a'", "C"},       {"UNDEFVAR", "U"},   {"NOFN()", "U"},  {"NOALIAS->X", "U"},
      {"1 +", "UE"},      {"'a' + 1", "UE"},  {"NIL", "U"},        {"{1}", "A"},     {"{|| 1}", "B"},
      {"DATE()", "D"},    {"1/0", "N"},       {"REGISTRO", "C"},   {"B", "B"},       {"", "UE"},
      {"(((", "UE"},      {".T.", "L"},       {"TYPE('X')", "C"},
  };
  RecordedErrors errors;
  // Nothing reaches RecordedErrors because typeOf answers every record itself: a zero divisor
  // becomes 0 (so "1/0" is "N"), a type error gives "UE", an undefined name "U".
  for (const TypeCase& c : cases) EXPECT_EQ(typeOf(c.text), c.type) << "expression: " << c.text;
  EXPECT_TRUE(errors.records.empty());
  // The caller's handler is back in place afterwards.
  evaluate("NOSUCHVAR");
  // The one record from evaluate() shows the recording handler was reinstalled after the typeOf
  // calls.
  EXPECT_EQ(errors.records.size(), 1u);
}

TEST_F(ExprTest, FailuresRaiseTheOriginalsRecords) {
  FakeFields fields;
  fields.open("ITENS", {{"ITEM", rt::Value("01")}});
  struct ErrorCase {
    const char* text;
    int genCode;
    int subCode;
    const char* operation;
    const char* result;
  };
  // OPERATION holds the evaluated alias for "(4 + 5)->X" ("9") and the macro-built name for the
  // last row. Only a zero divisor has a substitute of its own (N:0); the other failures give nil.
  const ErrorCase cases[] = {
      {"1 +", 7, 1449, "1 +", "NIL"},
      {"NOSUCHFN(1)", 12, 1001, "NOSUCHFN", "NIL"},
      {"NOSUCHVAR", 14, 1003, "NOSUCHVAR", "NIL"},
      {"M->NOSUCHVAR", 14, 1003, "NOSUCHVAR", "NIL"},
      {"FIELD->NOPE", 14, 1003, "NOPE", "NIL"},
      {"ITENS->NOPE", 14, 1003, "ITENS->NOPE", "NIL"},
      {"'a' + 1", 1, 1081, "+", "NIL"},
      {"'a' * 2", 1, 1083, "*", "NIL"},
      {"-'a'", 1, 1080, "-", "NIL"},
      {"1 < 'a'", 1, 1073, "<", "NIL"},
      {"1 = 'a'", 1, 1071, "=", "NIL"},
      {"1 .AND. .T.", 1, 1078, ".AND.", "NIL"},
      {"IIF(1, 2, 3)", 1, 1066, "IIF", "NIL"},
      {"1 / 0", 5, 1340, "/", "N:0"},
      {"5 % 0", 5, 1341, "%", "N:0"},
      {"NOALIAS->X", 15, 1002, "NOALIAS", "NIL"},
      {"9->X", 15, 1002, "9", "NIL"},
      {"(4 + 5)->X", 15, 1002, "9", "NIL"},
      {"{1,2}[5]", 2, 1132, "[]", "NIL"},
      {"{1,2}[0] := 1", 2, 1133, "[]", "N:1"},
      {"SUBSTR(1, 2)", 1, 1110, "SUBSTR", "NIL"},
      {"LEN()", 1, 1111, "LEN", "NIL"},
      {"&('1 +')", 7, 1449, "1 +", "NIL"},
      {"EVAL(1)", 1, 1004, "EVAL", "NIL"},
      {"&('CO' + 'D' + 'IGO')", 14, 1003, "CODIGO", "NIL"},
  };
  for (const ErrorCase& c : cases) {
    RecordedErrors errors;
    rt::Value v = evaluate(c.text);
    ASSERT_FALSE(errors.records.empty()) << "expression: " << c.text;
    const rt::ErrorRecord& e = errors.records[0];
    EXPECT_EQ(e.genCode, c.genCode) << "expression: " << c.text;
    EXPECT_EQ(e.subsystem, "BASE") << "expression: " << c.text;
    EXPECT_EQ(e.subCode, c.subCode) << "expression: " << c.text;
    EXPECT_EQ(e.operation, c.operation) << "expression: " << c.text;
    EXPECT_EQ(show(v), c.result) << "expression: " << c.text;
  }
}

TEST_F(ExprTest, SyntaxErrorCarriesTheExpressionAsItsArgument) {
  RecordedErrors errors;
  Expression e = compile("REGISTRO + (ITEM");
  EXPECT_FALSE(e.valid());
  EXPECT_EQ(show(e.eval()), "NIL");
  ASSERT_EQ(errors.records.size(), 1u);
  ASSERT_EQ(errors.records[0].args.size(), 1u);
  EXPECT_EQ(show(errors.records[0].args[0]), "C:REGISTRO + (ITEM");
  rt::Result<Expression> r = tryCompile("REGISTRO + (ITEM");
  ASSERT_FALSE(r.isOk());
  // The text is 16 characters long, so the error at its end is reported 1-based as character 17.
  EXPECT_NE(r.status().message().find("at character 17"), std::string::npos) << r.status().message();
  // tryCompile raises nothing, so the count still holds only compile()'s record.
  EXPECT_EQ(errors.records.size(), 1u);  // tryCompile raises nothing
}

TEST_F(ExprTest, UnknownVariableCanBeRetriedOrSubstituted) {
  RecordedErrors errors;
  // On the first miss for LATER the handler defines the variable and asks for a retry, bumping
  // tries; any other failure is answered with the text "given".
  errors.answer = [](rt::ErrorRecord& e) {
    if (e.tries == 0 && e.operation == "LATER") {
      ++e.tries;
      rt::variables().set("LATER", rt::Value("now there"));
      return rt::HandlerAnswer::retry();
    }
    return rt::HandlerAnswer::substitute(rt::Value("given"));
  };
  EXPECT_EQ(show(evaluate("LATER")), "C:now there");
  // The substitute stands in for NEVER and evaluation goes on, giving "given" + "!".
  EXPECT_EQ(show(evaluate("NEVER + '!'")), "C:given!");
}

TEST_F(ExprTest, MakeBlockKeepsItsSourceText) {
  rt::variables().set("X", rt::Value(41));
  rt::Value b = makeBlock("X + 1");
  ASSERT_TRUE(b.isBlock());
  // Text that is not a block literal is wrapped untrimmed as "{|| " + text + "}".
  EXPECT_EQ(b.blockRef()->source, "{|| X + 1}");
  EXPECT_EQ(show(evalBlock(b)), "N:42");
  // Blanks around a literal are trimmed before it is kept as the source.
  rt::Value twice = makeBlock("  {|a| a * 2}  ");
  ASSERT_TRUE(twice.isBlock());
  EXPECT_EQ(twice.blockRef()->source, "{|a| a * 2}");
  rt::Value args[] = {rt::Value(21)};
  EXPECT_EQ(show(evalBlock(twice, args)), "N:42");
  RecordedErrors errors;
  EXPECT_TRUE(makeBlock("1 +").isNil());
  ASSERT_EQ(errors.records.size(), 1u);
  EXPECT_EQ(errors.records[0].genCode, 7);
}

TEST_F(ExprTest, HostileInputGivesAnErrorNotACrash) {
  // Each text exceeds kMaxNesting or is malformed, so the parser rejects it with code 7 and
  // nothing is evaluated.
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  std::string minuses = std::string(5000, '-') + "1";
  std::string brackets = "{" + std::string(3000, '{');
  std::string longSum = "1";
  for (int i = 0; i < 4999; ++i) longSum += "+1";  // 10 000 characters
  std::string nonAscii = "\x80\xFF + 1";
  std::string indexes = "{1}";
  for (int i = 0; i < 3000; ++i) indexes += "[1]";
  for (const std::string& text : {deep, minuses, brackets, nonAscii, std::string(""), std::string("   "),
                                  std::string("{|x| x"), std::string("'abc"), std::string("[abc"),
                                  std::string("f(1,"), std::string("a["), std::string("1 2"), indexes}) {
    RecordedErrors errors;
    rt::Value v = evaluate(text);
    EXPECT_TRUE(v.isNil()) << "expression: " << text.substr(0, 40);
    ASSERT_EQ(errors.records.size(), 1u) << "expression: " << text.substr(0, 40);
    EXPECT_EQ(errors.records[0].genCode, 7) << "expression: " << text.substr(0, 40);
  }
  RecordedErrors errors;
  // 5000 ones joined by "+" evaluate to 5000 with no record: a long flat chain is not counted as
  // nesting.
  EXPECT_EQ(show(evaluate(longSum)), "N:5000");
  EXPECT_TRUE(errors.records.empty());
}

TEST_F(ExprTest, RunawayRecursionStopsWithCodeEight) {
  RecordedErrors errors;
  // The block evaluates B again through the variable, so EVAL recurses until kMaxEvalDepth stops
  // it with code 8.
  rt::variables().set("B", evaluate("{|| EVAL(B)}"));
  EXPECT_TRUE(evaluate("EVAL(B)").isNil());
  ASSERT_FALSE(errors.records.empty());
  EXPECT_EQ(errors.records[0].genCode, 8);
  errors.records.clear();
  // A text variable whose macro expands to itself reaches the same depth limit.
  rt::variables().set("M", rt::Value("&M"));
  EXPECT_TRUE(evaluate("&M").isNil());
  ASSERT_FALSE(errors.records.empty());
  EXPECT_EQ(errors.records[0].genCode, 8);
  rt::variables().erase("B");  // the block refers to itself through the variable
}

}  // namespace
}  // namespace expr
