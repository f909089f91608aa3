// Evaluation with a handler of its own, restored on every way out.
#include "lib/print/quiet_eval.h"

#include "platform/expr/expr.h"
#include "platform/runtime/text.h"

namespace lprint {

namespace {

struct EvaluationFailed {
  rt::ErrorRecord record;
};

class HandlerSwap {
 public:
  explicit HandlerSwap(rt::ErrorHandler handler) : previous_(rt::installErrorHandler(std::move(handler))) {}
  ~HandlerSwap() { rt::installErrorHandler(std::move(previous_)); }
  HandlerSwap(const HandlerSwap&) = delete;
  HandlerSwap& operator=(const HandlerSwap&) = delete;

 private:
  rt::ErrorHandler previous_;
};

}  // namespace

QuietResult evaluateQuietly(std::string_view text) {
  QuietResult result;
  HandlerSwap swap([](rt::ErrorRecord& e) -> rt::HandlerAnswer {
    if (e.genCode == static_cast<int>(rt::ErrorCode::ZeroDivisor)) return rt::HandlerAnswer::substitute(rt::Value(0));
    throw EvaluationFailed{e};
  });
  try {
    result.value = expr::evaluate(text);
  } catch (const EvaluationFailed& f) {
    result.value = rt::Value();
    result.failure = f.record;
  }
  return result;
}

// Returns nothing for a blank expression before anything is evaluated, and hands the trimmed text
// on, so blanks around the expression never reach the compiler.
std::optional<std::string> sequenceBytes(std::string_view expression) {
  if (rt::alltrim(expression).empty()) return std::nullopt;
  QuietResult r = evaluateQuietly(rt::alltrim(expression));
  // An evaluation that raised, or that gave a number, date or nil, sends no bytes; only a text
  // result becomes the sequence.
  if (r.failure || !r.value.isText()) return std::nullopt;
  return r.value.text();
}

}  // namespace lprint
