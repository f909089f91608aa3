/*
 * Exercises the check-digit routines both directly and through their names in rt::registry(). Each
 * ScreenFixture is given a key string as input. Cases that raise a warning or alert queue kSnap
 * and then "\r", and call snapshotOnKey(), so the test can read the screen text while the message
 * is up and then dismiss it. Cases that show nothing get no keys at all, so an unexpected warning
 * ends the test at the end of input.
 */
#include "lib/br/check_digits.h"

#include <gtest/gtest.h>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"

namespace br {
namespace {

using ui::testing::ScreenFixture;
// A one-character key string, put in front of "\r" so the snapshot is taken before Enter answers
// the message.
const std::string kSnap(1, static_cast<char>(ui::testing::kSnapshotKey));

TEST(Modulo11, Digits) {
  struct Case {
    const char* digits;
    const char* expected;
  };
  // Traced through the weights 2, 3, 4, … taken from the right: for "123", 3*2+2*3+1*4=16 and 16
  // mod 11=5, so the digit is 11-5=6. For "1", the sum is 2 and 11-2=9. For "0", r is 0, so the
  // digit is 0. "112223330001" sums to 102 and gives 8, which is the first check digit of the CNPJ
  // used below. Appending that 8 sums to 120 and gives 1, the second check digit.
  const Case cases[] = {{"", ""}, {"0", "0"}, {"1", "9"}, {"123", "6"}, {"112223330001", "8"},
                        {"1122233300018", "1"}, {"1A3", "1"}};  // a letter counts as 0: 1*4+0+3*2=10 -> 1
  for (const Case& c : cases) EXPECT_EQ(mod11(c.digits), c.expected) << c.digits;
  EXPECT_EQ(rt::registry().call("MOD11", {rt::Value("1")}).text(), "9");
}

TEST(OnlyDigits, KeepsSeparatorsUnlessAskedNot) {
  // The default keepSeparators=true keeps "." and "," but drops letters, "$" and the space.
  EXPECT_EQ(onlyDigits("R$ 1.234,56"), "1.234,56");
  EXPECT_EQ(onlyDigits("R$ 1.234,56", false), "123456");
  EXPECT_EQ(rt::registry().call("SODIGITO", {rt::Value("a1-b2"), rt::Value(false)}).text(), "12");
}

TEST(Cnpj, ValidNumbersWithAndWithoutPunctuation) {
  ScreenFixture f;  // no key: a warning would end the test with the end of input
  rt::variables().erase("VERCGC");
  // "   " is accepted like the empty text. The NI prefix is accepted in either case, and the
  // punctuation is removed before the length is checked.
  for (const char* cnpj : {"11222333000181", "11.222.333/0001-81", "", "   ", "NI000000000159", "ni.000.000/0001-59"}) {
    rt::Value result = checkCnpj(cnpj);
    ASSERT_TRUE(result.isLogical()) << cnpj;
    EXPECT_TRUE(result.logical()) << cnpj;
  }
}

TEST(Cnpj, TwelveDigitsGiveTheCheckDigits) {
  ScreenFixture f;
  // A 12-character number returns its two check digits as text; the "8" and "1" come from the
  // Modulo11 cases above.
  EXPECT_EQ(checkCnpj("112223330001").text(), "81");
  EXPECT_EQ(checkCnpj("11.222.333/0001").text(), "81");
  EXPECT_EQ(checkCnpj("NI0000000001").text(), "59");
}

TEST(Cnpj, InvalidNumberWarnsOnTheBottomLineAndGivesTheAnswer) {
  {
    // The snapshot is taken while the warning is on screen, before Enter continues.
    ScreenFixture f(kSnap + "\r");
    f.snapshotOnKey();
    rt::Value result = rt::registry().call("CGC", {rt::Value("11.222.333/0001-82")});
    EXPECT_FALSE(result.logical());
    // Reads 34 characters starting at offset 24*82 of the snapshot, which is where the warning
    // line lands.
    EXPECT_EQ(f.snapshotText().substr(24 * 82, 34), std::string(" CNPJ inv\xA0lido \x13  [ENTER]=Continua"));
  }
  {
    ScreenFixture f("\r");
    // With warn true and answerAfterWarning true, the invalid number gives the caller's answer
    // after Enter is pressed.
    EXPECT_TRUE(checkCnpj("11222333000182", true, true).logical());
  }
  {
    ScreenFixture f;  // without warning: no key needed
    // Without warn, an invalid number returns false even when answerAfterWarning is true.
    EXPECT_FALSE(checkCnpj("11222333000182", false, true).logical());
    EXPECT_FALSE(checkCnpj("1122233300018", false).logical());  // 13 digits
  }
}

TEST(Cnpj, LettersOtherThanNiAreRefused) {
  ScreenFixture f(kSnap + "\r");
  f.snapshotOnKey();
  EXPECT_FALSE(checkCnpj("AB222333000181").logical());
  // A letter prefix other than NI raises a different message, which names the routine Cgc().
  EXPECT_NE(f.snapshotText().find("Cgc()"), std::string::npos);
  EXPECT_NE(f.snapshotText().find("Codigo invalido !!"), std::string::npos);
}

TEST(Cnpj, SwitchedOffAcceptsAnything) {
  ScreenFixture f;
  // VERCGC false turns the check off, and the variable is erased afterwards so it cannot leak into
  // other tests.
  rt::variables().set("VERCGC", false);
  EXPECT_TRUE(checkCnpj("11222333000182").logical());
  rt::variables().erase("VERCGC");
}

TEST(Cpf, CheckDigits) {
  struct Case {
    const char* cpf;
    bool valid;
  };
  // Unlike CNPJ, CPF punctuation is not removed, so "529.982.247-25" fails. A 10-digit number also
  // fails.
  const Case cases[] = {
      {"52998224725", true},
      {"10000000108", true},   // r1 = 1: first check digit 0
      {"10000002810", true},   // r2 = 1: second check digit 0
      {"52998224724", false}, {"10000000118", false}, {"5299822472", false}, {"529.982.247-25", false},
  };
  for (const Case& c : cases) {
    ScreenFixture f(c.valid ? "" : kSnap + "\r");
    f.snapshotOnKey();
    EXPECT_EQ(checkCpf(c.cpf), c.valid) << c.cpf;
    if (!c.valid) {
      EXPECT_NE(f.snapshotText().find("CPF Inv\xA0lido !!!"), std::string::npos) << c.cpf;
    }
  }
}

}  // namespace
}  // namespace br
