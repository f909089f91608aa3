// Shared by the table store's tests: an error handler that records what it is given, and a
// tiny expression compiler for index keys and conditions (field names joined by "+", text
// literals, and NAME = "text" comparisons), so the store is tested without the expression module.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/error.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace ts::testing {

inline rt::CompiledExpression compileTerm(std::string term) {
  term = rt::alltrim(term);
  if (term.size() >= 2 && (term.front() == '"' || term.front() == '\'')) {
    std::string lit = term.substr(1, term.size() - 2);
    return [lit] { return rt::Value(lit); };
  }
  if (term == ".T.") return [] { return rt::Value(true); };
  return [term]() -> rt::Value {
    rt::FieldAccess* fa = rt::fieldAccess();
    int area = fa->currentArea();
    int pos = fa->fieldPos(area, term);
    if (pos == 0) return rt::Value();
    return fa->fieldGet(area, pos);
  };
}

inline rt::CompiledExpression fakeCompile(std::string_view textIn) {
  std::string text(textIn);
  if (text.find("BAD") != std::string::npos) return {};
  std::size_t eq = text.find('=');
  if (eq != std::string::npos) {
    auto left = compileTerm(text.substr(0, eq));
    auto right = compileTerm(text.substr(eq + 1));
    return [left, right] {
      rt::Value l = left(), r = right();
      return rt::Value(l.isText() && r.isText() && rt::rtrim(l.text()) == rt::rtrim(r.text()));
    };
  }
  std::vector<rt::CompiledExpression> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    parts.push_back(compileTerm(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  if (parts.size() == 1) return parts[0];
  return [parts] {
    std::string s;
    for (const auto& p : parts) s += p().text();
    return rt::Value(s);
  };
}

// Installs the fake compiler (unless a real one is there) and a recording handler; closes every
// area at the end.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!rt::hasExpressionCompiler()) rt::installExpressionCompiler(fakeCompile);
    previous_ = rt::installErrorHandler([this](rt::ErrorRecord& e) {
      errors.push_back(e);
      if (retries > 0 && e.canRetry) {
        --retries;
        return rt::HandlerAnswer::retry();
      }
      return rt::HandlerAnswer::fallBack();
    });
    store().closeAll();
    store().setNetErr(false);
  }
  void TearDown() override {
    store().closeAll();
    rt::installErrorHandler(previous_);
  }
  std::vector<rt::ErrorRecord> errors;
  int retries = 0;

 private:
  rt::ErrorHandler previous_;
};

inline const TableStructure kItem{{"CODIGO", 'C', 10, 0}, {"VALOR", 'N', 10, 2}, {"DATA", 'D', 8, 0},
                           {"ATIVO", 'L', 1, 0},   {"OBS", 'M', 10, 0}};

// Tests that run over a disk folder (false) and memory tables (true).
class AreaTest : public StoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::string table(const std::string& name) {
    return GetParam() ? "MEM:" + name : (dir.path() / name).string();
  }
  void TearDown() override {
    StoreTest::TearDown();
    for (const char* n : {"ITEM", "T2", "E"}) store().memErase("MEM:" + std::string(n));
  }
  WorkArea& openNew(const std::string& name, const TableStructure& s = kItem, OpenMode mode = OpenMode::Exclusive) {
    EXPECT_TRUE(store().create(table(name), s));
    EXPECT_TRUE(store().open({table(name), "", mode}));
    return *store().currentArea();
  }
  testsupport::TempDir dir;
};

}  // namespace ts::testing
