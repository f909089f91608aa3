/*
 * Runs an expression with a temporary error handler and, when asked, another work area selected.
 * QuietScope installs both in its constructor and restores them in its destructor, so
 * evaluateQuietly gets the handler and the selection back whether eval returns or unwinds. The
 * handler turns a substitutable division by zero into 0; every other error sets the failure flag
 * and falls back. sameValue compares two texts by their bytes alone, and any other pair by kind
 * first and then contents.
 */
#include "lib/table_editor/quiet_eval.h"

#include "platform/runtime/error.h"
#include "platform/tablestore/table_store.h"

namespace tabedit {

namespace {

// Puts the handler and the selected area back on every way out (a quit unwinds through here).
class QuietScope {
 public:
  QuietScope(QuietValue& out, int area) : was_(ts::store().current()) {
    previous_ = rt::installErrorHandler([&out](rt::ErrorRecord& r) {
      if (r.genCode == static_cast<int>(rt::ErrorCode::ZeroDivisor) && r.canSubstitute)
        return rt::HandlerAnswer::substitute(rt::Value(0));
      // Only the first failure's summary is kept; later errors in the same evaluation only set the
      // flag again.
      if (!out.failed) out.failure = r.summary();
      out.failed = true;
      return rt::HandlerAnswer::fallBack();
    });
    if (area > 0) ts::store().select(area);
  }
  ~QuietScope() {
    rt::installErrorHandler(previous_);
    ts::store().select(was_);
  }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  int was_;
  rt::ErrorHandler previous_;
};

}  // namespace

QuietValue evaluateQuietly(const expr::Expression& expression, int area) {
  QuietValue out;
  {
    QuietScope scope(out, area);
    out.value = expression.eval();
  }
  // Whatever eval produced after a fallback is discarded, so callers see nil whenever failed is
  // set.
  if (out.failed) out.value = rt::Value();
  return out;
}

bool sameValue(const rt::Value& a, const rt::Value& b) {
  if (a.isText() && b.isText()) return a.text() == b.text();
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case rt::Kind::Nil: return true;
    // Compared as doubles, so 1 and 1.00 are equal whatever their decimals.
    case rt::Kind::Number: return a.asDouble() == b.asDouble();
    case rt::Kind::Date: return a.date() == b.date();
    case rt::Kind::Logical: return a.logical() == b.logical();
    // Arrays and any other kinds never compare equal, not even to themselves.
    default: return false;
  }
}

}  // namespace tabedit
