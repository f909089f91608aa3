/*
 * Checks the builtin text, number, date, list, environment and file functions by evaluating
 * expression texts and comparing each result's printed form with the expected one. The printed
 * forms look like "N:3", "C:abc", "D:20240101", ".T." or "{N:1,C:b}". Each test starts from the
 * clean runtime its fixture sets up, and a ScopedSetting holds only until the end of its test. The
 * error tests install RecordedErrors, evaluate, and then inspect the recorded general codes: 1 for
 * an argument of the wrong kind, 3 for a text that is too large and 2 for a list that is too long.
 */
#include <gtest/gtest.h>

#include "platform/expr/expr.h"
#include "platform/expr/test_helpers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace expr {
namespace {

using testing::RecordedErrors;
using testing::show;

using testing::Case;
using testing::expectAll;

class FunctionsTest : public testing::CleanRuntimeTest {};

TEST_F(FunctionsTest, Text) {
  // CHR keeps only the low byte, so CHR(321) is CHR(65), 'A'. SUBSTR('abcdef', -2) starts at 6 - 2
  // + 1 = 5 and gives 'ef'. The accented cases go through _cp850 so the source and the expected
  // text share one encoding.
  expectAll({
      {"CHR(27) + CHR(48)", std::string("C:\x1b") + "0"},
      {"CHR(321)", "C:A"},
      {"ASC('A')", "N:65"},
      {"ASC('')", "N:0"},
      {"LEN('abc')", "N:3"},
      {"LEN({1, 2})", "N:2"},
      {"LEN('')", "N:0"},
      {"UPPER('ação')"_cp850, "C:" + std::string("AÇÃO"_cp850)},
      {"lower('ÁB')"_cp850, "C:" + std::string("áb"_cp850)},
      {"TRIM('  a  ')", "C:  a"},
      {"RTRIM('a ')", "C:a"},
      {"LTRIM('  a ')", "C:a "},
      {"ALLTRIM('  a b  ')", "C:a b"},
      {"SUBSTR('abcdef', 2, 3)", "C:bcd"},
      {"SUBSTR('abcdef', 4)", "C:def"},
      {"SUBSTR('abcdef', -2)", "C:ef"},
      {"SUBSTR('abcdef', 0, 2)", "C:ab"},
      {"SUBSTR('abc', 5)", "C:"},
      {"SUBSTR('abc', 2, -1)", "C:"},
      {"SUBSTR('abc', 2, 100)", "C:bc"},
      {"LEFT('abc', 2)", "C:ab"},
      {"LEFT('abc', 9)", "C:abc"},
      {"RIGHT('abc', 2)", "C:bc"},
      {"RIGHT('abc', -1)", "C:"},
      {"AT('b', 'abcb')", "N:2"},
      {"AT('', 'abc')", "N:0"},
      {"AT('x', 'abc')", "N:0"},
      {"RAT('b', 'abcb')", "N:4"},
      {"STRTRAN('a.b.c', '.')", "C:abc"},
      {"STRTRAN('a.b.c', '.', '-')", "C:a-b-c"},
      {"STRTRAN('a.b.c.d', '.', '-', 2)", "C:a.b-c-d"},
      {"STRTRAN('a.b.c.d', '.', '-', 1, 1)", "C:a-b.c.d"},
      {"STRTRAN('abc', '', 'x')", "C:abc"},
      {"STUFF('abcdef', 2, 3, 'XY')", "C:aXYef"},
      {"STUFF('abc', 4, 0, 'd')", "C:abcd"},
      {"SPACE(3)", "C:   "},
      {"SPACE(-1)", "C:"},
      {"REPLICATE('ab', 3)", "C:ababab"},
      {"REPLICATE('ab', 0)", "C:"},
      {"PADL('ab', 4)", "C:  ab"},
      {"PADR('ab', 4, '.')", "C:ab.."},
      {"PADC('ab', 5, '*')", "C:*ab**"},
      {"PADL('abcdef', 3)", "C:abc"},
      {"PADR(12, 4)", "C:12  "},
      {"ISDIGIT('1a')", ".T."},
      {"ISDIGIT('')", ".F."},
      {"ISALPHA('é')"_cp850, ".T."},
      {"ISALPHA('1')", ".F."},
      {"ISUPPER('Ab')", ".T."},
      {"ISLOWER('Ab')", ".F."},
  });
}

TEST_F(FunctionsTest, Numbers) {
  // STR(123456, 3) fills the width with asterisks because the number does not fit. STRZERO puts
  // the sign in front of the zeros. ROUND rounds half away from zero. The '-1 % 3' row gives -1,
  // beside MOD(-1, 3), which gives 2.
  expectAll({
      {"STR(12)", "C:        12"},
      {"STR(12.5)", "C:        12.5"},
      {"STR(3.14159, 6, 2)", "C:  3.14"},
      {"STR(2.5, 3)", "C:  3"},
      {"STR(123456, 3)", "C:***"},
      {"STR(-1.5, 6, 1)", "C:  -1.5"},
      {"STRZERO(42, 5)", "C:00042"},
      {"STRZERO(-5, 5)", "C:-0005"},
      {"STRZERO(1.5, 6, 2)", "C:001.50"},
      {"VAL('12.50')", "N:12.50"},
      {"VAL('  -3abc')", "N:-3"},
      {"VAL('x')", "N:0"},
      {"ROUND(2.675, 2)", "N:2.68"},
      {"ROUND(-2.5, 0)", "N:-3"},
      {"ROUND(1234, -2)", "N:1200"},
      {"INT(-7.9)", "N:-7"},
      {"INT(7.9)", "N:7"},
      {"ABS(-2.50)", "N:2.50"},
      {"MIN(3, 2)", "N:2"},
      {"MAX(3, 2)", "N:3"},
      {"MAX(STOD('20240101'), STOD('20230101'))", "D:20240101"},
      {"MOD(7, 3)", "N:1"},
      {"MOD(-1, 3)", "N:2"},
      {"MOD(1, -3)", "N:-2"},
      {"-1 % 3", "N:-1"},
      {"TRANSFORM(1234.5, '@E 9,999.99')", "C:1.234,50"},
      {"TRANSFORM('abc', '@!')", "C:ABC"},
  });
}

TEST_F(FunctionsTest, Dates) {
  // While this setting lives, DTOC writes the day first and CTOD reads it first. 31/02/2024 is not
  // a date, so it gives the empty date, whose DTOS is eight blanks. 2024-05-05 is a Sunday, so its
  // DOW is 1.
  rt::ScopedSetting format(rt::SetId::DateFormat, rt::Value("dd/mm/yyyy"));
  expectAll({
      {"DAY(STOD('20240229'))", "N:29"},
      {"MONTH(STOD('20240229'))", "N:2"},
      {"YEAR(STOD('20240229'))", "N:2024"},
      {"YEAR(STOD(''))", "N:0"},
      {"DOW(STOD('20240505'))", "N:1"},
      {"CDOW(STOD('20240506'))", "C:Segunda-feira"},
      {"CMONTH(STOD('20240306'))", "C:" + std::string("Março"_cp850)},
      {"CDOW(STOD(''))", "C:"},
      {"DTOC(STOD('20240506'))", "C:06/05/2024"},
      {"DTOS(CTOD('06/05/2024'))", "C:20240506"},
      {"DTOS(CTOD('31/02/2024'))", "C:        "},
      {"DTOS(STOD('20230229'))", "C:        "},
      {"EMPTY(STOD(''))", ".T."},
      {"VALTYPE(DATE())", "C:D"},
      {"LEN(TIME())", "N:8"},
  });
  // From here on the names are English, while the earlier rows ran under the default Portuguese.
  rt::ScopedSetting english(rt::SetId::Language, rt::Value("EN"));
  expectAll({{"CDOW(STOD('20240506'))", "C:Monday"}, {"CMONTH(STOD('20240106'))", "C:January"}});
}

TEST_F(FunctionsTest, ValuesAndLists) {
  // AADD and ASIZE change L in place, so the rows below depend on their order. After AADD, L holds
  // three items, and ASCAN(L, 'c', 1, 2) looks only at the first two, so it gives 0. Then ASIZE
  // shrinks L to one item and grows it back to three.
  rt::variables().set("L", rt::Value::array({rt::Value(1), rt::Value("b")}));
  expectAll({
      {"EMPTY('  ')", ".T."},
      {"EMPTY(0)", ".T."},
      {"EMPTY(.F.)", ".T."},
      {"EMPTY(NIL)", ".T."},
      {"EMPTY({})", ".T."},
      {"EMPTY('a')", ".F."},
      {"EMPTY()", ".T."},
      {"VALTYPE('a')", "C:C"},
      {"VALTYPE({|| 1})", "C:B"},
      {"VALTYPE(NIL)", "C:U"},
      {"TYPE('1 + 1')", "C:N"},
      {"TYPE('1 +')", "C:UE"},
      {"AADD(L, 'c')", "C:c"},
      {"L", "{N:1,C:b,C:c}"},
      {"ASCAN(L, 'b')", "N:2"},
      {"ASCAN(L, 'x')", "N:0"},
      {"ASCAN(L, {|e| VALTYPE(e) = 'C'})", "N:2"},
      {"ASCAN(L, 'c', 1, 2)", "N:0"},
      {"ASIZE(L, 1)", "{N:1}"},
      {"L", "{N:1}"},
      {"LEN(ASIZE(L, 3))", "N:3"},
      {"ACLONE({1, {2}})", "{N:1,{N:2}}"},
      {"ARRAY(2)", "{NIL,NIL}"},
      {"ATAIL({1, 2})", "N:2"},
      {"DESCEND('A') < DESCEND('B')", ".F."},
      {"DESCEND(5)", "N:-5"},
      {"DESCEND(.T.)", ".F."},
      {"IIF(.T., 'a', 'b')", "C:a"},
      {"EVAL({|a, b| a + b}, 1, 2)", "N:3"},
  });
  // A clone is not the same list: changing it leaves the original alone.
  expectAll({{"C := ACLONE(L), AADD(C, 9), LEN(L)", "N:3"}});
}

TEST_F(FunctionsTest, EnvironmentAndFiles) {
  testsupport::TempDir dir;
  // The file name is written in upper case and then looked up in lower case and through wildcards,
  // since FILE matches names without regard to case.
  testsupport::writeFile(dir / "RIITEM.DBF", "x");
  rt::variables().set("DIR", rt::Value(dir.str()));
  // The variable is set only for the scope of this test. The second GETENV name is expected to be
  // unset, and it gives an empty text.
  testsupport::ScopedEnv variable("AMPLIAR_EXPR_TEST");
  variable.set("valor");
  expectAll({
      {"GETENV('AMPLIAR_EXPR_TEST')", "C:valor"},
      {"GETENV('AMPLIAR_EXPR_NOT_SET')", "C:"},
      {"FILE(DIR + '/RIITEM.DBF')", ".T."},
      {"FILE(DIR + '/riitem.dbf')", ".T."},
      {"FILE(DIR + '/*.DBF')", ".T."},
      {"FILE(DIR + '/RI?TEM.*')", ".T."},
      {"FILE(DIR + '/*.NTX')", ".F."},
      {"FILE(DIR + '/NADA.DBF')", ".F."},
      {"FILE('')", ".F."},
  });
  // The missing folder listed first in the path is passed over. A bare name is then found in the
  // temporary folder through SET PATH, after the current folder and SET DEFAULT do not have it.
  rt::ScopedSetting path(rt::SetId::Path, rt::Value("/nonexistent;" + dir.str()));
  expectAll({{"FILE('riitem.dbf')", ".T."}});
}

TEST_F(FunctionsTest, WrongArgumentsRaiseCodeOne) {
  // Each expression passes an argument of the wrong kind or leaves out a required one. Each must
  // evaluate to NIL and record exactly one error, with general code 1, that allows a substitute
  // value.
  const char* cases[] = {"CHR('a')",   "UPPER(1)",     "SUBSTR('a')",  "STR('1')", "DAY('x')",
                         "AADD(1, 2)", "ASCAN('a', 1)", "ROUND(1)",    "MIN(1, STOD(''))", "STUFF('a', 1)",
                         "DTOC(1)",    "LEN(1)",       "PADL('a', 'b')"};
  for (const char* text : cases) {
    RecordedErrors errors;
    EXPECT_TRUE(evaluate(text).isNil()) << "expression: " << text;
    ASSERT_EQ(errors.records.size(), 1u) << "expression: " << text;
    EXPECT_EQ(errors.records[0].genCode, 1) << "expression: " << text;
    EXPECT_TRUE(errors.records[0].canSubstitute) << "expression: " << text;
  }
}

TEST_F(FunctionsTest, HugeTextsAreRefusedNotAllocated) {
  // Each size lies far past the text limit and must be refused with code 3 rather than allocated.
  // The last case first builds a text of ten million bytes, so the error it checks is the last one
  // recorded, from the outer call.
  for (const char* text : {"SPACE(1000000000000)", "REPLICATE('ab', 100000000000)", "PADL('a', 1000000000000)", "STR(1, 1000000000000)",
                           "REPLICATE(REPLICATE('x', 10000000), 10000000)"}) {
    RecordedErrors errors;
    EXPECT_TRUE(evaluate(text).isNil()) << "expression: " << text;
    ASSERT_FALSE(errors.records.empty()) << "expression: " << text;
    EXPECT_EQ(errors.records.back().genCode, 3) << "expression: " << text;
  }
  RecordedErrors errors;
  // ASIZE checks its own limit on list length and reports it with code 2 instead.
  EXPECT_TRUE(evaluate("ASIZE({}, 1000000000000)").isNil());
  ASSERT_EQ(errors.records.size(), 1u);
  EXPECT_EQ(errors.records[0].genCode, 2);
}

}  // namespace
}  // namespace expr
