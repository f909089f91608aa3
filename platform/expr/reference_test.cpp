// A routine learns which of its arguments were written @NAME: only those reach the caller's
// variable, and a routine that must change its caller's variable can say when it cannot.
#include <gtest/gtest.h>

#include "platform/expr/test_helpers.h"
#include "platform/runtime/reference_marks.h"
#include "platform/runtime/registry.h"

namespace expr {
namespace {

using testing::expectAll;

// {by reference?, ...} for each argument it got; a nested call through the registry is asked
// the same of its own arguments.
rt::Value marksOf(std::span<rt::Value> args) {
  rt::Array marks;
  for (std::size_t i = 0; i < args.size(); ++i) marks.push_back(rt::Value(rt::argumentByReference(i)));
  return rt::Value::array(std::move(marks));
}

const rt::RoutineRegistration kRoutines{
    {"TESTMARCAS", marksOf},
    {"TESTMARCASDENTRO", [](std::span<rt::Value> args) {
       rt::Value inner = rt::registry().call("TESTMARCAS", std::span<rt::Value>(args.data(), args.size()));
       return rt::list(marksOf(args), inner);
     }},
};

class ReferenceMarks : public testing::CleanRuntimeTest {};

TEST_F(ReferenceMarks, OnlyArgumentsWrittenWithAtAreByReference) {
  rt::variables().set("X", rt::Value(1));
  expectAll({
      {"TESTMARCAS(X, @X, 3)", "{.F.,.T.,.F.}"},
      {"TESTMARCAS(@X)", "{.T.}"},
      {"TESTMARCAS(X)", "{.F.}"},
      // A call the routine makes itself is not the expression's.
      {"TESTMARCASDENTRO(@X, X)", "{{.T.,.F.},{.F.,.F.}}"},
      // Arguments of an argument's own call do not leak into the outer one.
      {"TESTMARCAS(TESTMARCAS(@X), X)", "{.F.,.F.}"},
  });
  EXPECT_FALSE(rt::argumentByReference(0));
  EXPECT_EQ(testing::show(rt::registry().call("TESTMARCAS", {rt::Value(1)})), "{.F.}");
}

}  // namespace
}  // namespace expr
