// The small value, list and map utilities, called by name as programs call them.
#include "lib/text/small_utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lib/text/date_time.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"

namespace text {
namespace {

// Builds a number value with an explicit count of decimals, so cases can state how many decimals
// an input carries.
rt::Value num(double v, int decimals) { return rt::Value(rt::Number(v, decimals)); }

// A value written so that kind, content and (for numbers) decimals all show.
std::string show(const rt::Value& v) {
  // Writes numbers as value/decimals, so "3.14/2" checks both the figure and the decimals the
  // routine kept. Texts are quoted, logicals are .T./.F., and dates are D plus their DTOS text.
  switch (v.kind()) {
    case rt::Kind::Nil: return "NIL";
    case rt::Kind::Text:
    case rt::Kind::Memo: return "\"" + v.text() + "\"";
    case rt::Kind::Number: {
      char buf[64];
      // Printed with exactly the number's decimals, clamped at 0: 30 with 2 decimals prints
      // "30.00".
      std::snprintf(buf, sizeof buf, "%.*f", std::max(v.num().decimals, 0), v.asDouble());
      return std::string(buf) + "/" + std::to_string(v.num().decimals);
    }
    case rt::Kind::Logical: return v.logical() ? ".T." : ".F.";
    case rt::Kind::Date: return "D" + v.date().toDtos();
    case rt::Kind::Array: {
      std::string s = "{";
      for (std::size_t i = 0; i < v.arr().size(); ++i) s += (i ? "," : "") + show(v.arr()[i]);
      return s + "}";
    }
    // Other kinds show only their type letter.
    default: return std::string(1, v.typeLetter());
  }
}

// One call: the routine name, its arguments in order, and the show() text of the result.
struct Case {
  const char* routine;
  std::vector<rt::Value> args;
  std::string expected;
};

TEST(SmallUtilities, TableOfCases) {
  // h maps "a" to "texto" and "b" to a hash that maps "c" to 1. This gives the HHASKEYS cases a
  // two-level path and a path that runs into a text.
  rt::Value h = rt::Value::hash();
  rt::Value inner = rt::Value::hash();
  inner.hsh().set(rt::Value("c"), rt::Value(1));
  h.hsh().set(rt::Value("a"), rt::Value("texto"));
  h.hsh().set(rt::Value("b"), inner);
  // Defaults are checked by leaving arguments out. For example, CASADEC of 3.14159 alone cuts to 2
  // decimals, and BYTESTOX of 1536 gives 1 because 1.5 KB is floored.
  const std::vector<Case> cases = {
      {"VARVAZIA", {rt::Value("")}, ".T."},
      {"VARVAZIA", {rt::Value("   ")}, ".T."},
      {"VARVAZIA", {rt::Value(" a ")}, ".F."},
      {"VARVAZIA", {rt::Value(0)}, ".T."},
      {"VARVAZIA", {num(0.01, 2)}, ".F."},
      {"VARVAZIA", {rt::Value(rt::Date())}, ".T."},
      {"VARVAZIA", {rt::Value(rt::Date::fromYmd(2024, 1, 1))}, ".F."},
      {"VARVAZIA", {rt::Value(false)}, ".T."},
      {"VARVAZIA", {rt::Value::array()}, ".T."},
      {"VARVAZIA", {rt::list(1)}, ".F."},
      {"VARVAZIA", {rt::Value()}, ".T."},
      {"VARVAZIA", {dateTimeValue({})}, ".T."},
      {"CASADEC", {num(3.14159, 5), rt::Value(2)}, "3.14/2"},
      {"CASADEC", {num(2.999, 3), rt::Value(1)}, "2.9/1"},
      {"CASADEC", {num(-2.999, 3), rt::Value(1)}, "-2.9/1"},
      {"CASADEC", {num(3.14159, 5)}, "3.14/2"},
      {"CASADEC", {num(3.1, 1), rt::Value(2)}, "3.1/1"},
      {"CASADEC", {rt::Value(12), rt::Value(2)}, "12/0"},
      {"TRUNCAVAL", {rt::Value(12), rt::Value(2)}, "12/0"},
      {"TRUNCAVAL", {num(1.239, 3), rt::Value(2)}, "1.23/2"},
      {"TRUNCAVAL", {num(1.5, 1), rt::Value(0)}, "1/0"},
      {"INTEIRO", {num(7.8, 1)}, "7/0"},
      {"INTEIRO", {num(-7.8, 1)}, "-7/0"},
      {"INTEIRO", {num(7.8, 1), rt::Value(true)}, "7.8/1"},
      {"INTEIRO", {num(7, 2), rt::Value(true)}, "7/0"},
      {"INTEIRO", {rt::Value(7)}, "7/0"},
      {"PORCENTO", {rt::Value(200), rt::Value(15)}, "30.00/2"},
      {"PORCENTO", {rt::Value(1), rt::Value(50), rt::Value(0)}, "1/0"},
      {"PORCENTO", {rt::Value(-1), rt::Value(50), rt::Value(0)}, "-1/0"},
      {"PORCENTO", {num(10, 0), num(33.333, 3), rt::Value(3)}, "3.333/3"},
      {"CONCATCHAR", {rt::Value(" ab "), rt::Value(true)}, "\"(ab)\""},
      {"CONCATCHAR", {rt::Value(" ab ")}, "\"( ab )\""},
      {"CONCATCHAR", {rt::Value("x"), rt::Value(false), rt::Value("[]")}, "\"[x]\""},
      {"CONCATCHAR", {rt::Value(true), rt::Value(true), rt::Value("'")}, "\"'Verdadeiro'\""},
      {"TIRACHAR", {rt::Value("a.b-c/d.e"), rt::Value(".-/")}, "\"abcde\""},
      {"COMPARASTR", {rt::Value("São Paulo"_cp850), rt::Value("SAO-PAULO")}, ".T."},
      {"COMPARASTR", {rt::Value("Paulo"), rt::Value("SAO PAULO")}, ".F."},
      {"COMPARASTR", {rt::Value("Paulo"), rt::Value("SÃO PAULO"_cp850), rt::Value(true)}, ".T."},
      {"COMPARASTR", {rt::Value("(A & B)"), rt::Value("ab")}, ".T."},
      {"COMPARASTR", {rt::Value("Ação"_cp850), rt::Value("ACAO")}, ".T."},
      {"STRMERGE", {rt::Value("ABC   "), rt::Value("  X Y ")}, "\"ABX Y \""},
      {"STRMERGE", {rt::Value("AB"), rt::Value("  CD")}, "\"ABCD\""},
      {"STRMERGE", {rt::Value("ABCD"), rt::Value("X\tY")}, "\"XBYD\""},
      {"STRMERGE", {rt::Value("A   "), rt::Value(" B  "), rt::Value("  C\n"), rt::Value("   D")}, "\"ABCD\""},
      {"STRMERGE", {rt::Value("ABC")}, "\"ABC\""},
      {"BYTESTOX", {rt::Value(1536)}, "1/0"},
      {"BYTESTOX", {rt::Value(1000)}, "1000/0"},
      {"BYTESTOX", {num(5.0 * 1024 * 1024 * 1024 + 7, 0)}, "5/0"},
      {"BYTESTOX", {num(std::ldexp(1.0, 90), 0)}, "1024/0"},
      {"HGETVALUE", {h, rt::Value("a"), rt::Value(0)}, "\"texto\""},
      {"HGETVALUE", {h, rt::Value("z"), rt::Value(0)}, "0/0"},
      {"HGETVALUE", {rt::Value("no hash"), rt::Value("a"), rt::Value(0)}, "0/0"},
      {"HHASKEYS", {h, rt::Value("b"), rt::Value("c")}, ".T."},
      {"HHASKEYS", {h, rt::Value("a"), rt::Value("b")}, ".F."},
      {"HHASKEYS", {h, rt::Value("b"), rt::list(1), rt::Value("c")}, ".T."},
      {"HHASKEYS", {h, rt::Value("b"), rt::Value("x")}, ".F."},
      {"HHASKEYS", {h}, ".F."},
      {"HHASKEYS", {h, rt::list("a")}, ".F."},
      {"HHASKEYS", {rt::list(1), rt::Value(1)}, ".F."},
      {"ELAPDATETIME", {rt::Value("20240101000000"), rt::Value("20240102013001")}, "91801/0"},
      {"ELAPDATETIME", {rt::Value("20240102013001"), rt::Value("20240101000000")}, "-91801/0"},
      {"ELAPDATETIME", {rt::Value("20240228120000"), rt::Value("20240301120000500")}, "172800.500/3"},
      {"ELAPDATETIME", {dateTimeValue({rt::Date::fromYmd(2024, 1, 1), 0}), rt::Value("2024010100")}, "0/0"},
      {"GARBCOLL", {rt::Value(true)}, "NIL"},
      {"FREETSLICE", {}, "NIL"},
  };
  // Each call gets a fresh copy of the arguments, since a routine may write into them, as BYTESTOX
  // does with its second.
  for (const Case& c : cases) {
    std::vector<rt::Value> args = c.args;
    std::string input = c.routine;
    // The failure message lists the routine and its arguments in show() form.
    for (const rt::Value& a : c.args) input += " " + show(a);
    // Calls go through the registry by name, the way programs reach these routines.
    EXPECT_EQ(show(rt::registry().call(c.routine, args)), c.expected) << input;
  }
}

TEST(SmallUtilities, ByteUnitGoesToTheSecondArgument) {
  for (auto [bytes, unit] : std::vector<std::pair<double, std::string>>{
           {1000, "Bytes"}, {1536, "KB"}, {1048576, "MB"}, {1073741824.0 * 3, "GB"}, {std::ldexp(1.0, 100), "YB"}}) {
    std::vector<rt::Value> args = {num(bytes, 0), rt::Value()};
    // The second argument is an empty slot that the routine fills with the unit.
    rt::registry().call("BYTESTOX", std::span<rt::Value>(args));
    EXPECT_EQ(show(args[1]), "\"" + unit + "\"") << bytes;
  }
}

TEST(SmallUtilities, AAddNewChangesTheCallersList) {
  rt::Value list = rt::list("AB", 1);
  rt::registry().call("AADDNEW", {list, rt::Value("A")});  // "AB" = "A" with exact off
  EXPECT_EQ(show(list), "{\"AB\",1/0}");
  // With exact on, "A" no longer matches "AB" and is appended at the end.
  rt::registry().call("AADDNEW", {list, rt::Value("A"), rt::Value(true)});
  EXPECT_EQ(show(list), "{\"AB\",1/0,\"A\"}");
  // 1 is already in the list, so only 2 is appended.
  rt::registry().call("AADDNEW", {list, rt::Value(1)});
  rt::registry().call("AADDNEW", {list, rt::Value(2)});
  EXPECT_EQ(show(list), "{\"AB\",1/0,\"A\",2/0}");
}

TEST(SmallUtilities, ElapsedTimeOfWhatIsNoDateTimeIsAnArgumentError) {
  std::vector<rt::ErrorRecord> raised;
  // The handler records each error and falls back, so every bad call must give 0 rather than a
  // substitute.
  rt::ErrorHandler previous = rt::installErrorHandler([&](rt::ErrorRecord& r) {
    raised.push_back(r);
    return rt::HandlerAnswer::fallBack();
  });
  // Four ways to fail: non-digit text, a number, month 13, and nil.
  for (const rt::Value& bad : {rt::Value("2024-01-01"), rt::Value(5), rt::Value("20241301000000"), rt::Value()}) {
    rt::Value r = elapsedSeconds(bad, rt::Value("20240101000000"));
    EXPECT_EQ(show(r), "0/0") << show(bad);
  }
  EXPECT_EQ(raised.size(), 4u);
  if (!raised.empty()) {
    // Argument errors carry general code 1.
    EXPECT_EQ(raised[0].genCode, 1);
  }
  // Restores the handler so later tests see the one they had.
  rt::installErrorHandler(previous);
}

TEST(DateTimes, CompactTextBothWays) {
  // Each case gives the compact text, whether it reads, and the full 17-character text written
  // back; blank text round-trips to 17 blanks.
  struct {
    const char* text;
    bool valid;
    const char* back;
  } cases[] = {
      {"20240229", true, "20240229000000000"},        {"2024022913", true, "20240229130000000"},
      {"202402291305", true, "20240229130500000"},    {"20240229130559", true, "20240229130559000"},
      {"20240229130559123", true, "20240229130559123"}, {"   ", true, "                 "},
      {"20230229", false, ""},                        {"20240229240000", false, ""},
      {"2024022913056", false, ""},                   {"2024-02-29", false, ""},
      {"20240229126000", false, ""},
  };
  // Rejections cover a February 29 in a non-leap year, hour 24, 13 digits, separators, and minute
  // 60.
  for (const auto& c : cases) {
    auto dt = compactTextToDateTime(c.text);
    // ASSERT ends the test at the first validity mismatch, before any text is written back.
    ASSERT_EQ(dt.has_value(), c.valid) << c.text;
    if (dt) {
      // Shorter forms come back padded with zero time fields, so "2024022913" returns as
      // "20240229130000000".
      EXPECT_EQ(dateTimeToCompactText(*dt), c.back) << c.text;
    }
  }
}

}  // namespace
}  // namespace text
