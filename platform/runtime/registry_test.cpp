/*
 * Tests that routine names match regardless of case, that entries are replaced and removed, and
 * that arguments are changed in place. It also checks the undefined-routine error with and without
 * a handler, and the call-frame stack through RT_FRAME. Each test removes the routines it adds or
 * restores the handler and exit code, so later tests start from the defaults.
 */
#include "platform/runtime/registry.h"

#include <gtest/gtest.h>

#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"

namespace rt {
namespace {

Value sumRoutine(std::span<Value> args) {
  long long total = 0;
  // intOr(0) treats non-numbers as 0, so the arguments 2 and 3 give 5.
  for (const Value& v : args) total += v.intOr(0);
  return Value(total);
}

// Registered at static initialisation, so TESTSOMA exists before the first test runs.
static RoutineRegistration registration{{{"TESTSOMA", sumRoutine}}};

// Installs a handler for one test and puts the default back afterwards.
struct HandlerScope {
  explicit HandlerScope(ErrorHandler h) { installErrorHandler(std::move(h)); }
  ~HandlerScope() { installErrorHandler({}); }
};

TEST(Registry, NamesAreCaseInsensitive) {
  EXPECT_TRUE(registry().has("testsoma"));
  EXPECT_TRUE(registry().has("TestSoma"));
  EXPECT_EQ(registry().call("testSOMA", {Value(2), Value(3)}).asInt(), 5);
  registry().add("testdobro", [](std::span<Value> a) { return Value(arg(a, 0).intOr(0) * 2); });
  EXPECT_EQ(registry().call("TESTDOBRO", {Value(21)}).asInt(), 42);
  // The missing argument is nil, so intOr(0) gives 0, and 0 doubled is 0.
  EXPECT_EQ(registry().call("TESTDOBRO").asInt(), 0);  // a missing argument is nil
  registry().add("TESTDOBRO", [](std::span<Value>) { return Value(-1); });  // replaces
  EXPECT_EQ(registry().call("testdobro").asInt(), -1);
  auto names = registry().names();
  // names() comes out in sorted_ order, which the binary search relies on.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  registry().remove("TestDobro");
  EXPECT_FALSE(registry().has("TESTDOBRO"));
}

TEST(Registry, ArgumentsArePassedByReference) {
  registry().add("TESTMUDA", [](std::span<Value> a) {
    if (!a.empty()) a[0] = Value("changed");
    return Value();
  });
  std::vector<Value> args{Value("original")};
  // The span views the caller's vector, so the routine's write to a[0] lands in args.
  registry().call("TESTMUDA", std::span<Value>(args));
  EXPECT_EQ(args[0].text(), "changed");
  registry().remove("TESTMUDA");
}

TEST(Registry, UnknownRoutineRaisesCode12) {
  ErrorRecord seen;
  int calls = 0;
  HandlerScope scope([&](ErrorRecord& e) {
    seen = e;
    ++calls;
    // The substitute becomes the value of call(), so v is "subst".
    return HandlerAnswer::substitute(Value("subst"));
  });
  Value v = registry().call("nao_existe", {Value(1)});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.genCode, 12);
  EXPECT_EQ(seen.subsystem, "BASE");
  EXPECT_EQ(seen.operation, "NAO_EXISTE");
  EXPECT_EQ(v.text(), "subst");
}

TEST(Registry, UnknownRoutineWithoutHandlerEndsTheRun) {
  testing::internal::CaptureStderr();
  // Without a handler, the default ends the run by throwing QuitRequest and reporting on stderr.
  // The test resets the exit code of 1 afterwards.
  EXPECT_THROW(registry().call("NAO_EXISTE"), QuitRequest);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("BASE/1001"), std::string::npos) << err;
  EXPECT_NE(err.find("Função indefinida: NAO_EXISTE"), std::string::npos) << err;  // UTF-8 on the console
  EXPECT_EQ(exitCode(), 1);
  setExitCode(0);
}

void inner(std::vector<FrameInfo>& seen) {
  RT_FRAME("MODB", "INNER");
  // Captured while INNER is active, innermost frame first.
  seen = callStack();
}

TEST(CallFrame, FramesGiveTheCallerChain) {
  std::size_t depth = callDepth();
  std::vector<FrameInfo> seen;
  {
    RT_FRAME("MODA", "OUTER");
    inner(seen);
    EXPECT_EQ(procName(0), "OUTER");
    EXPECT_EQ(procModule(0), "MODA");
    EXPECT_GT(procLine(0), 0);
  }
  // Two more frames than at the start: INNER, then OUTER.
  ASSERT_EQ(seen.size(), depth + 2);
  EXPECT_STREQ(seen[0].routine, "INNER");
  EXPECT_STREQ(seen[1].routine, "OUTER");
  EXPECT_EQ(callDepth(), depth);
  EXPECT_EQ(procName(99), "");
  EXPECT_EQ(procLine(-1), 0);
}

TEST(CallFrame, UnwindingRestoresTheDepth) {
  std::size_t depth = callDepth();
  try {
    RT_FRAME("MODA", "OUTER");
    [] {
      RT_FRAME("MODA", "QUITTER");
      // Unwinding QuitRequest through both frames pops each one, so the depth returns to its
      // starting value.
      quit(3);
    }();
  } catch (const QuitRequest& q) {
    EXPECT_EQ(q.exitCode, 3);
  }
  EXPECT_EQ(callDepth(), depth);
  setExitCode(0);
}

}  // namespace
}  // namespace rt
