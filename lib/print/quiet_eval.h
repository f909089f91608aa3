// Evaluating a configured expression text (a printer sequence, a page-name template) without
// the error handler's dialog: a failure comes back as the error record, for the caller to
// report in its own words.
#pragma once

#include <optional>
#include <string_view>

#include "platform/runtime/error.h"
#include "platform/runtime/value.h"

namespace lprint {

struct QuietResult {
  rt::Value value;                        // nil after a failure
  std::optional<rt::ErrorRecord> failure;  // what the evaluation raised (syntax, undefined...)
};

// Compiles and evaluates `text`. A division by zero gives 0, as the system's handler answers.
QuietResult evaluateQuietly(std::string_view text);

// The bytes a print-mode sequence sends: the text the expression gives; nothing when the
// expression is empty, fails or gives something that is not a text.
std::optional<std::string> sequenceBytes(std::string_view expression);

}  // namespace lprint
