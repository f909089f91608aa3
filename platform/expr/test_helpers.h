// What the expression language's tests share: a handler that records what is raised, and a
// printable form of values for tables of cases.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/expr/expr.h"
#include "platform/runtime/error.h"
#include "platform/runtime/number.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/value.h"
#include "platform/runtime/variables.h"

namespace expr::testing {

// Installs a handler for the life of the object that records every ErrorRecord and answers
// as the system's handler does for a division by zero (substitute 0), else "default".
class RecordedErrors {
 public:
  RecordedErrors() {
    previous_ = rt::installErrorHandler([this](rt::ErrorRecord& e) {
      records.push_back(e);
      if (answer) return answer(e);
      if (e.genCode == static_cast<int>(rt::ErrorCode::ZeroDivisor)) return rt::HandlerAnswer::substitute(rt::Value(0));
      return rt::HandlerAnswer::fallBack();
    });
  }
  ~RecordedErrors() { rt::installErrorHandler(previous_); }
  RecordedErrors(const RecordedErrors&) = delete;
  RecordedErrors& operator=(const RecordedErrors&) = delete;

  std::vector<rt::ErrorRecord> records;
  std::function<rt::HandlerAnswer(rt::ErrorRecord&)> answer;

 private:
  rt::ErrorHandler previous_;
};

// "N:2.50", "C:abc", "D:20240131", ".T.", "NIL", "{N:1,C:a}", "B:{|x| x}".
inline std::string show(const rt::Value& v) {
  switch (v.kind()) {
    case rt::Kind::Nil: return "NIL";
    case rt::Kind::Text: return "C:" + v.text();
    case rt::Kind::Memo: return "M:" + v.text();
    case rt::Kind::Number: return "N:" + rt::numberText(v.asDouble(), 0, v.num().decimals);
    case rt::Kind::Date: return "D:" + v.date().toDtos();
    case rt::Kind::Logical: return v.logical() ? ".T." : ".F.";
    case rt::Kind::Array: {
      std::string s = "{";
      for (std::size_t i = 0; i < v.arr().size(); ++i) s += (i ? "," : "") + show(v.arr()[i]);
      return s + "}";
    }
    case rt::Kind::Block: return "B:" + v.blockRef()->source;
    default: return std::string(1, v.typeLetter());
  }
}

// One row of a table of cases: an expression and show() of its value.
struct Case {
  std::string text;
  std::string expected;
};

// Evaluates each case; each must give its value and raise nothing.
inline void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    RecordedErrors errors;
    EXPECT_EQ(show(evaluate(c.text)), c.expected) << "expression: " << c.text;
    EXPECT_TRUE(errors.records.empty()) << "expression: " << c.text << " raised "
                                        << (errors.records.empty() ? "" : errors.records[0].summary());
  }
}

// A test that starts and ends with the default settings and no run-time variables.
class CleanRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::settings().reset();
    rt::variables().clear();
  }
  void TearDown() override {
    rt::settings().reset();
    rt::variables().clear();
  }
};

}  // namespace expr::testing
