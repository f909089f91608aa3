/*
 * Runs argumentsMatch over a table of signatures and argument lists and compares each verdict with
 * the expected one. The rows cover the empty signature, arguments beyond the signature, the memo
 * accepted where text is, required and optional letters, wrong kinds, the "*" letter and a doubled
 * blank. Each row is checked independently, so one failure does not hide the others.
 */
#include "platform/expr/builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/expr/test_helpers.h"

namespace expr {
namespace {

using rt::Value;
using testing::show;

TEST(ArgumentsMatch, RequiredOptionalAndAcceptedKinds) {
  const Value text("a"), memo = Value::memo("m"), number(1), date(rt::Date::fromYmd(2024, 5, 6)), yes(true),
              list = Value::array(), nil;
  // One row: the signature text, the arguments passed (an empty list passes none) and the verdict
  // expected.
  struct Case {
    const char* signature;
    std::vector<Value> args;
    bool matches;
  } cases[] = {
      {"", {}, true},
      {"", {text, number}, true},  // arguments past the signature are the routine's business
      {"C", {text}, true},
      {"C", {memo}, true},  // a memo is a text
      {"M", {text}, false},
      {"C", {number}, false},
      {"C", {}, false},
      {"C", {nil}, false},
      {"c", {}, true},
      {"c", {nil}, true},
      {"c", {number}, false},
      {"N n n", {number}, true},
      {"N n n", {number, nil, number}, true},
      {"N n n", {number, text}, false},
      {"N n n", {nil, number}, false},
      {"CA n", {list, number}, true},
      {"CA n", {text}, true},
      {"CA n", {date}, false},
      {"ca", {yes}, false},
      {"ND ND", {date, number}, true},
      {"ND ND", {date, yes}, false},
      {"* c", {yes}, true},
      {"* c", {}, true},
      {"* c", {list, text}, true},
      {"L  N", {yes, number}, true},  // a doubled blank separates nothing
      {"L  N", {yes}, false},
  };
  // The failure message carries the signature and every shown argument, since the same signature
  // appears in several rows.
  for (const Case& c : cases) {
    std::string shown;
    for (const Value& v : c.args) shown += show(v) + " ";
    EXPECT_EQ(argumentsMatch(c.signature, c.args), c.matches) << '"' << c.signature << "\" with " << shown;
  }
}

}  // namespace
}  // namespace expr
