/*
 * Converts a value to a date-time for XTOT. Date-times pass unchanged, texts go through the
 * compact-form reader, and anything else yields nil. XTOT is registered by name and runs inside an
 * HBCFGCRV frame.
 */
#include "lib/exchange/date_time_text.h"

#include "lib/text/date_time.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"

namespace exchange {

rt::Value toDateTime(const rt::Value& value) {
  if (text::asDateTime(value)) return value;
  if (value.isText()) {
    if (auto dt = text::compactTextToDateTime(value.text())) return text::dateTimeValue(*dt);
  }
  return {};
}

namespace {

rt::Value xtot(std::span<rt::Value> args) {
  RT_FRAME("HBCFGCRV", "XTOT");
  return toDateTime(rt::arg(args, 0));
}

const rt::RoutineRegistration kRegistration{{"XTOT", xtot}};

}  // namespace

}  // namespace exchange
