// Random and mutated expression texts: whatever the text, compiling, evaluating and TYPE()
// give a value or an ErrorRecord, never a crash, a hang or an escaped exception. Run under a
// sanitizer build to catch what does not crash outright.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/expr/fake_fields.h"
#include "platform/expr/test_helpers.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/variables.h"

namespace expr {
namespace {

// Token fragments that random concatenation glues into mostly invalid texts: unbalanced brackets,
// operators, call openings, block headers, macro markers, stray quotes and two high bytes.
const char* const kPieces[] = {
    "1", "2.50", "0", "-", "+", "*", "/", "%", "^", "**", "(", ")", "[", "]", "{", "}", "|", ",",
    "'a'", "\"bc\"", "[x]", ".T.", ".F.", ".AND.", ".OR.", ".NOT.", "!", "=", "==", "!=", "<>", "#",
    "<", ">", "<=", ">=", "$", ":=", "+=", "++", "--", "->", "&", "&X", "&(", "@", "NIL", "X", "Y",
    "ITEM", "QTDE", "ITENS", "FIELD", "M", "IIF(", "EVAL(", "SUBSTR(", "STR(", "LEN(", "UPPER(",
    "DTOS(", "STOD(", "TYPE(", "ASCAN(", "AADD(", "REPLICATE(", "PADL(", "STRTRAN(", "{|a|", "{||",
    "a", " ", "\x80", "\xFF", "'", "\"", ";", ":", ".", "9999999",
};

// Valid expressions that use the ITENS fields, macros, blocks, nested lists and builtins.
// Mutations start from these, so they get further into compiling than random tokens do.
const char* const kSeeds[] = {
    "REGISTRO + ITEM",
    "DTOS(DATA) + PRODUTO",
    "STR(QTDE, 14, 5)",
    "IIF(QTDE > 0, 'S', 'N')",
    "EVAL({|x, y| x * y + 1}, 3, 4)",
    "X := {1, {2, 3}}, X[2][1] := 'a', LEN(X)",
    "ITENS->(ITEM + STR(QTDE))",
    "&CMACRO + 1",
    "UPPER(SUBSTR('abcdef', 2, 3)) $ 'XBCDY' .AND. !(1 = 2)",
    "ASCAN({1, 2, 3}, {|e| e > 1})",
    "Chr( 27 ) + Chr( 48 )",
    "PADL(ALLTRIM(STR(12.5)), 10, '0') + DTOC(STOD('20240101'))",
};

class Fuzz : public ::testing::Test {
 protected:
  // Each test starts with reset settings and cleared variables. CMACRO and X exist so that the
  // macro seed compiles and runs, and the fake ITENS area supplies the field names the seeds and
  // pieces use.
  void SetUp() override {
    rt::settings().reset();
    rt::variables().clear();
    rt::variables().set("CMACRO", rt::Value("X + 1"));
    rt::variables().set("X", rt::Value(1));
    area_ = fields_.open("ITENS", {{"REGISTRO", rt::Value("000123")},
                                   {"ITEM", rt::Value("01")},
                                   {"PRODUTO", rt::Value("ABC")},
                                   {"QTDE", rt::Value(rt::Number(2.5, 3, 9))},
                                   {"DATA", rt::Value(rt::Date::fromYmd(2024, 5, 6))}});
  }
  // Clearing here keeps the variables and settings of one test from reaching the next.
  void TearDown() override {
    rt::variables().clear();
    rt::settings().reset();
  }

  // Every way in: each must come back.
  void exercise(const std::string& text) {
    SCOPED_TRACE("expression: " + text);
    testing::RecordedErrors errors;
    // The handler answers at random: fall back, substitute a number, or substitute a text. Across
    // the many runs, each error path meets each kind of answer.
    errors.answer = [this](rt::ErrorRecord&) {
      // Default, or a substitute of some kind: the evaluation must go on with either.
      switch (rng_() % 3) {
        case 0: return rt::HandlerAnswer::fallBack();
        case 1: return rt::HandlerAnswer::substitute(rt::Value(0));
        default: return rt::HandlerAnswer::substitute(rt::Value("s"));
      }
    };
    rt::Result<Expression> compiled = tryCompile(text);
    std::string type = typeOf(text);
    // Whatever the text, TYPE gives 'UE', 'U' or a single type letter.
    EXPECT_TRUE(type == "UE" || type == "U" || type.size() == 1) << type;
    // A text that does not compile must have TYPE 'UE', and evaluating it must record an error
    // whose general code is 7.
    if (!compiled.isOk()) {
      EXPECT_EQ(type, "UE");
      errors.records.clear();
      evaluate(text);
      ASSERT_FALSE(errors.records.empty());
      EXPECT_EQ(errors.records[0].genCode, 7);
      return;
    }
    // The compiled expression must keep its source text exactly.
    EXPECT_EQ(compiled.value().source(), text);
    compiled.value().eval();
    compiled.value().eval();  // a second run uses what the first one cached
    // The same text is also run through the macro operator and made into a block, the other two
    // routes by which text becomes code.
    rt::variables().set("CMACRO", rt::Value(text));
    evaluate("&CMACRO");
    makeBlock(text);
  }

  // A fixed seed makes every run produce the same texts, so a failure repeats.
  std::mt19937 rng_{20240506};
  testing::FakeFields fields_;
  int area_ = 0;
};

TEST_F(Fuzz, RandomTokenSoup) {
  constexpr int kRounds = 4000;
  for (int round = 0; round < kRounds; ++round) {
    std::string text;
    // Each text is made of 1 to 12 pieces.
    int pieces = 1 + static_cast<int>(rng_() % 12);
    for (int i = 0; i < pieces; ++i) text += kPieces[rng_() % std::size(kPieces)];
    exercise(text);
    // The ASSERT in exercise returns only from that helper, so the loop checks for a fatal failure
    // and stops there.
    if (HasFatalFailure()) return;
  }
}

TEST_F(Fuzz, MutatedValidExpressions) {
  constexpr int kMutationsPerSeed = 400;
  for (const char* seed : kSeeds) {
    exercise(seed);
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      std::string text = seed;
      int edits = 1 + static_cast<int>(rng_() % 3);
      for (int e = 0; e < edits && !text.empty(); ++e) {
        // at may equal the size, so insertion at the end and truncation to the whole text are both
        // possible.
        std::size_t at = rng_() % (text.size() + 1);
        switch (rng_() % 5) {
          case 0:  // delete a byte
            if (at < text.size()) text.erase(at, 1);
            break;
          case 1:  // insert a random byte
            text.insert(at, 1, static_cast<char>(rng_() % 256));
            break;
          case 2:  // insert a piece
            text.insert(at, kPieces[rng_() % std::size(kPieces)]);
            break;
          case 3:  // truncate
            text.resize(at);
            break;
          default:  // duplicate a slice (nests what was there)
            // When the slice starts at the end, substr gives an empty text and nothing is
            // inserted.
            text.insert(at, text.substr(rng_() % (text.size() + 1), 1 + rng_() % 8));
            break;
        }
      }
      exercise(text);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(Fuzz, DeepAndLongShapes) {
  // The depths bracket 200 closely and also reach 20000, so both sides of that depth and very deep
  // nesting are exercised.
  for (int n : {10, 100, 199, 200, 201, 1000, 20000}) {
    exercise(std::string(static_cast<std::size_t>(n), '(') + "1" + std::string(static_cast<std::size_t>(n), ')'));
    exercise(std::string(static_cast<std::size_t>(n), '!') + ".T.");
    exercise(std::string(static_cast<std::size_t>(n), '{') + std::string(static_cast<std::size_t>(n), '}'));
    std::string calls;
    for (int i = 0; i < n; ++i) calls += "LEN(";
    // Nested builtin calls, and below them nested EVAL blocks and a long flat concatenation, each
    // test a different route through compiling and evaluating.
    exercise(calls + "'a'" + std::string(static_cast<std::size_t>(n), ')'));
    std::string blocks;
    for (int i = 0; i < n; ++i) blocks += "EVAL({||";
    blocks += "1";
    for (int i = 0; i < n; ++i) blocks += "})";
    exercise(blocks);
    std::string chain = "'a'";
    for (int i = 0; i < n; ++i) chain += " + 'a'";
    exercise(chain);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace expr
