/*
 * GoogleTest cases for the text helpers and for the `_cp850` literal. Source literals are UTF-8,
 * so `_cp850` turns them into single code page 850 bytes, and expected values are written either
 * with that literal or as hex escapes. Most tests walk a table of cases and print the failing
 * input, with byte values in hex, next to each expectation.
 */
#include "platform/runtime/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/cp850_literal.h"

namespace rt {
namespace {

// The static_assert checks at compile time that each accented letter became one byte: 9 bytes
// here, against 11 in the UTF-8 source.
TEST(Cp850Literal, ConvertsUtf8SourceToCodePage850Bytes) {
  constexpr auto word = "Alteração"_cp850;
  static_assert(word.size() == 9);
  EXPECT_EQ(word.str(), "Altera\x87\xC6o");
  EXPECT_EQ(std::string("Função indefinida"_cp850), "Fun\x87\xC6o indefinida");
  EXPECT_EQ(std::string("─┌┐"_cp850), "\xC4\xDA\xBF");
  EXPECT_EQ(std::string("plain"_cp850), "plain");
}

// The two strings line up position by position, so byte i of one must map to byte i of the other
// in both directions.
TEST(Cp850Case, PortugueseLettersHaveTheirCasePairs) {
  const std::string lowers = "çãõéáíóúâêôàüñ"_cp850;
  const std::string uppers = "ÇÃÕÉÁÍÓÚÂÊÔÀÜÑ"_cp850;
  ASSERT_EQ(lowers.size(), uppers.size());
  for (std::size_t i = 0; i < lowers.size(); ++i) {
    EXPECT_EQ(upperChar(lowers[i]), uppers[i]) << "byte " << std::hex << (lowers[i] & 0xFF);
    EXPECT_EQ(lowerChar(uppers[i]), lowers[i]) << "byte " << std::hex << (uppers[i] & 0xFF);
    EXPECT_TRUE(isAlphaChar(lowers[i]));
    EXPECT_TRUE(isAlphaChar(uppers[i]));
  }
  EXPECT_EQ(upper("ação é útil"_cp850), std::string("AÇÃO É ÚTIL"_cp850));
  EXPECT_EQ(lower("AÇÃO"_cp850), std::string("ação"_cp850));
  // Signs and line-drawing characters have no case.
  for (char c : std::string("─│ß1-ºª"_cp850)) EXPECT_EQ(upperChar(c), c) << std::hex << (c & 0xFF);
  EXPECT_FALSE(isAlphaChar('1'));
  EXPECT_FALSE(isAlphaChar(std::string("─"_cp850)[0]));
}

TEST(TextTrimPad, TrimsBlanksAndPadsOrCuts) {
  EXPECT_EQ(rtrim("  ab  "), "  ab");
  EXPECT_EQ(ltrim("  ab  "), "ab  ");
  EXPECT_EQ(alltrim("\t ab \r\n"), "ab");
  // `rtrim` stops at the tab because only spaces count as blanks there.
  EXPECT_EQ(rtrim("ab\t"), "ab\t");  // TRIM takes only blanks
  EXPECT_EQ(padRight("ab", 4), "ab  ");
  EXPECT_EQ(padRight("abcdef", 4), "abcd");
  EXPECT_EQ(padLeft("ab", 4, '0'), "00ab");
  EXPECT_EQ(padCentre("ab", 5), " ab  ");
  EXPECT_EQ(replaceAll("a;b;;c", ";", ", "), "a, b, , c");
  EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

// Each case pairs two operands and the exact flag with the expected sign. "AB" against "AB  " is
// -1 with exact off, because the right side's blanks must be matched, but 0 with it on.
TEST(CompareText, ExactOffComparesUpToTheRightOperandsLength) {
  struct Case {
    const char* left;
    const char* right;
    bool exact;
    int sign;
  } cases[] = {
      {"ABC", "AB", false, 0},  {"AB", "ABC", false, -1}, {"ABC", "", false, 0},  {"AB", "AB  ", false, -1},
      {"ABC", "AB", true, 1},   {"AB ", "AB", true, 0},   {"AB", "AB  ", true, 0}, {"", "", true, 0},
      {"ABD", "ABC", false, 1}, {"\x90", "Z", true, 1},  // É sorts after Z by byte value
  };
  for (const auto& c : cases) {
    int r = compareText(c.left, c.right, c.exact);
    // Only the sign is compared, as `compareText` promises nothing beyond less, equal or greater.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.left << "\" vs \"" << c.right << "\" exact " << c.exact;
  }
}

// These cases use the default tab size of 4 with padding on. A blank line between two CR LF pairs
// still becomes a padded line, while empty text gives no lines at all.
TEST(MemoLines, WrapsAtTheLastBlankThatFits) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* text;
    int width;
    Lines lines;
  } cases[] = {
      {"O rato roeu a roupa", 10, {"O rato    ", "roeu a    ", "roupa     "}},
      {"abc\r\ndef", 5, {"abc  ", "def  "}},
      {"abc\ndef", 5, {"abc  ", "def  "}},
      {"abc\r\n\r\ndef", 5, {"abc  ", "     ", "def  "}},
      {"abc\x8D\ndef", 10, {"abc def   "}},  // a soft break joins as a blank
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl   "}},
      {"a\tb", 10, {"a   b     "}},
      {"", 10, {}},
      {"exactly10!", 10, {"exactly10!"}},
      {"exactly10! next", 10, {"exactly10!", "next      "}},
  };
  for (const auto& c : cases) EXPECT_EQ(memoLines(c.text, c.width), c.lines) << '"' << c.text << "\" at " << c.width;
  // Without padding the wrapped line keeps the blank it broke after: "ab c" overflows width 3 at
  // the blank at 2, giving "ab " and then "cd".
  EXPECT_EQ(memoLines("ab cd", 3, 4, false), (Lines{"ab ", "cd"}));
}

TEST(Cp850Utf8, ConvertsBothWays) {
  EXPECT_EQ(cp850ToUtf8("ação"_cp850), "ação");
  EXPECT_EQ(utf8ToCp850("Função ─ ÚNICA"), std::string("Função ─ ÚNICA"_cp850));
  EXPECT_EQ(cp850CodePoint(0xC4), U'\u2500');
  EXPECT_EQ(cp850CodePoint('A'), U'A');
  EXPECT_EQ(utf8ToCp850("€5"), "?5");          // no code page 850 form
  EXPECT_EQ(utf8ToCp850("a\xFF" "b"), "a\xFF" "b");  // not UTF-8: kept as the byte it is
  EXPECT_EQ(utf8ToCp850("\xC3"), "\xC3");      // cut short
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  // Every byte except 0 has to survive the trip to UTF-8 and back, which requires the two
  // conversions to be exact inverses.
  EXPECT_EQ(utf8ToCp850(cp850ToUtf8(all)), all);
}

// Each case pairs bytes with the expected verdict, covering overlong forms, a surrogate, values
// above U+10FFFF, truncation, a stray continuation byte and Latin-1 text.
TEST(Utf8Check, StrictFormsOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{
           {"", true},
           {"Pre\xC3\xA7o de a\xC3\xA7\xC3\xA3o", true},  // "Preço de ação"
           {"\xE2\x82\xAC", true},                        // the euro sign
           {"\xF0\x9F\x98\x80", true},                    // above the basic plane
           {"\xC0\xAF", false},                           // an overlong "/"
           {"\xE0\x80\xAF", false},                       // the same, in three bytes
           {"\xED\xA0\x80", false},                       // a surrogate
           {"\xF4\x90\x80\x80", false},                   // above U+10FFFF
           {"a\xE2\x82", false},                          // cut short
           {"\x80", false},                               // a continuation byte alone
           {"\xA3o", false},                              // Latin-1 text
       })
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace rt
