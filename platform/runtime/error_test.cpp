/*
 * Tests the error runtime: building an ErrorRecord from the current call frame, its summary text,
 * how raiseError filters a handler's answer against what the record allows, swapping handlers, the
 * two retry loops, the default handler's quit path, and compiling with no expression compiler.
 * Handlers are installed through HandlerScope, which leaves an empty handler behind, so a later
 * test that raises with no handler of its own reaches the default one.
 */
#include "platform/runtime/error.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/hooks.h"

namespace rt {
namespace {

// Installs a handler for the scope's lifetime, then installs an empty one rather than the one it
// replaced, so an inner scope ending also removes the outer scope's handler.
struct HandlerScope {
  explicit HandlerScope(ErrorHandler h) { installErrorHandler(std::move(h)); }
  ~HandlerScope() { installErrorHandler({}); }
};

TEST(ErrorRecord, MakeFillsTheDescriptionAndTheRaisersPosition) {
  // The frame declared here is where make takes the module and procedure names checked below.
  RT_FRAME("LIBTAB", "CRIACAMPO");
  ErrorRecord e = ErrorRecord::make(ErrorCode::ZeroDivisor, "BASE", 1340, "/");
  EXPECT_EQ(e.genCode, 5);
  EXPECT_EQ(e.description, std::string("Divisão por zero"_cp850));
  EXPECT_EQ(e.procName, "CRIACAMPO");
  EXPECT_EQ(e.moduleName, "LIBTAB");
  e.fileName = "RIITEM.DBF";
  e.osCode = 32;
  // Two spaces follow the code; the file and OS parts appear only because they were set just
  // above, as the default-handler test's shorter summary shows.
  EXPECT_EQ(e.summary(), "Error BASE/1340  " + std::string("Divisão por zero"_cp850) + ": / (RIITEM.DBF) (DOS Error 32)");
  EXPECT_EQ(genericDescription(4), std::string("Overflow numÚrico"_cp850));  // the platform's own text
  // A generic code with no description gives empty text.
  EXPECT_EQ(genericDescription(99), "");
}

TEST(RaiseError, AnswersTheRecordDoesNotAllowBecomeDefault) {
  // Retry survives only when canRetry is set and Substitute only when canSubstitute is set;
  // otherwise raiseError reports Default, and fallBack gives Default even when both are allowed.
  struct Case {
    HandlerAnswer answer;
    bool canRetry, canSubstitute;
    HandlerAnswer::Kind expected;
  } cases[] = {
      {HandlerAnswer::retry(), false, false, HandlerAnswer::Default},
      {HandlerAnswer::retry(), true, false, HandlerAnswer::Retry},
      {HandlerAnswer::substitute(Value(0)), false, false, HandlerAnswer::Default},
      {HandlerAnswer::substitute(Value(0)), false, true, HandlerAnswer::Substitute},
      {HandlerAnswer::fallBack(), true, true, HandlerAnswer::Default},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The scope is rebuilt on each pass, so each case's handler is the one installed for its
    // raise.
    HandlerScope scope([&](ErrorRecord&) { return cases[i].answer; });
    ErrorRecord e = ErrorRecord::make(ErrorCode::Open, "DBFNTX", 1001);
    e.canRetry = cases[i].canRetry;
    e.canSubstitute = cases[i].canSubstitute;
    EXPECT_EQ(raiseError(e).kind, cases[i].expected) << "case " << i;
  }
}

TEST(RaiseError, InstallReturnsThePreviousHandler) {
  int first = 0, second = 0;
  HandlerScope scope([&](ErrorRecord&) { ++first; return HandlerAnswer::fallBack(); });
  // installErrorHandler returns the handler it replaces; putting that back sends the second raise
  // to the first handler, so each counter ends at 1.
  ErrorHandler previous = installErrorHandler([&](ErrorRecord&) { ++second; return HandlerAnswer::fallBack(); });
  ErrorRecord e = ErrorRecord::make(ErrorCode::Open, "DBFNTX", 1001);
  raiseError(e);
  installErrorHandler(previous);
  raiseError(e);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(RaiseUntilDone, RetriesWhileTheHandlerSaysSo) {
  int handlerCalls = 0;
  HandlerScope scope([&](ErrorRecord& e) {
    ++handlerCalls;
    // The handler sees tries as 0 at the first failure and 1 at the second, so it grants two
    // retries and falls back at a third failure.
    return e.tries < 2 ? HandlerAnswer::retry() : HandlerAnswer::fallBack();
  });
  ErrorRecord e = ErrorRecord::make(ErrorCode::Open, "DBFNTX", 1001);
  e.canRetry = true;
  int attempts = 0;
  // Succeeds on the third attempt: two failures were raised.
  EXPECT_TRUE(raiseUntilDone(e, [&](ErrorRecord&) { return ++attempts == 3; }));
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(handlerCalls, 2);
  EXPECT_EQ(e.tries, 2);

  // Never succeeds: the handler gives up after the third failure.
  ErrorRecord f = ErrorRecord::make(ErrorCode::Open, "DBFNTX", 1001);
  f.canRetry = true;
  attempts = 0;
  EXPECT_FALSE(raiseUntilDone(f, [&](ErrorRecord& r) {
    ++attempts;
    // The attempt writes into the record it is given, and the OS code it sets is still on f after
    // the loop returns false.
    r.osCode = 32;
    return false;
  }));
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(f.osCode, 32);
}

TEST(RetryUntilOk, HandsEachFailureOverUntilTheAttemptSucceedsOrNoRetryIsAsked) {
  // Succeeds on the third attempt: the two failures were handed over, in order.
  int attempts = 0;
  std::vector<int> raised;
  // Each failure carries its attempt number as OS code, so raised holding 1 and 2 shows each
  // failure handed over once and in order, and none for the successful third attempt.
  EXPECT_TRUE(retryUntilOk([&] { return ++attempts == 3 ? Status::ok() : Status::error(Status::Kind::IoError, attempts, "x"); },
                           [&](const Status& s) {
                             raised.push_back(s.osCode());
                             return true;
                           }));
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(raised, (std::vector<int>{1, 2}));

  // The first refusal to retry ends the loop with the failure.
  attempts = 0;
  EXPECT_FALSE(retryUntilOk([&] { return ++attempts, Status::error(Status::Kind::DiskFull, 112, "full"); },
                            [&](const Status&) { return attempts < 2; }));
  EXPECT_EQ(attempts, 2);
}

TEST(RaiseError, DefaultHandlerPrintsTheSummaryAndQuitsWithCode1) {
  ErrorRecord e = ErrorRecord::make(ErrorCode::Open, "DBFNTX", 1001, "ABRE");
  testing::internal::CaptureStderr();
  try {
    // With no handler installed, the default handler writes the summary to stderr and throws
    // QuitRequest instead of returning; it also sets the runtime exit code, which is reset
    // afterwards so later tests start from 0.
    raiseError(e);
    ADD_FAILURE() << "the default handler returned";
  } catch (const QuitRequest& q) {
    EXPECT_EQ(q.exitCode, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error DBFNTX/1001  Erro de abertura: ABRE\n");
  EXPECT_EQ(exitCode(), 1);
  setExitCode(0);
}

TEST(Hooks, CompilingWithoutACompilerRaisesAnError) {
  // The rest of the test requires that no compiler is installed yet; ASSERT stops here if one is.
  ASSERT_FALSE(hasExpressionCompiler());
  ErrorRecord seen;
  HandlerScope scope([&](ErrorRecord& e) { seen = e; return HandlerAnswer::fallBack(); });
  // With no compiler, the text is raised as BASE 1449 with the text as operation, and the empty
  // function returned tests false.
  EXPECT_FALSE(compileExpression("CODIGO + 1"));
  EXPECT_EQ(seen.operation, "CODIGO + 1");
  // This compiler returns a function giving its own source text; installing an empty one
  // afterwards restores the no-compiler state.
  installExpressionCompiler([](std::string_view t) { return CompiledExpression([s = std::string(t)] { return Value(s); }); });
  EXPECT_EQ(compileExpression("X")().text(), "X");
  installExpressionCompiler({});
  EXPECT_FALSE(hasExpressionCompiler());
}

}  // namespace
}  // namespace rt
