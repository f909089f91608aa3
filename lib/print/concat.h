// CONCAT: expands the expressions written between vertical bars in a configured text, such as
// the device of a printer that writes pages: "HTML\|ARQREF()|.HTM" gives "HTML\" + ARQREF() +
// ".HTM".
//
//   - a line holding only "|" (CR LF "|" CR LF) is kept as it is;
//   - a bar without a closing one takes the rest of the text as its expression;
//   - a trailing lone "|" is kept;
//   - "@QL@" becomes CR LF in a text result.
//
// Settings read when defined: MSG_CONCAT (logical; false silences the alerts), CHKCONCAT (its
// existence skips the check before evaluating), DBGCONCAT (logical; true writes each
// expression to CONCAT.LOG, which then holds the last one).
#pragma once

#include <optional>
#include <string_view>

#include "platform/runtime/value.h"

namespace lprint {

struct ConcatOptions {
  bool trim = true;                    // trim the text first
  std::optional<rt::Value> emptyValue;  // replaces an empty value
  bool convert = true;                  // numbers and dates appended as their texts
};

// An expression that cannot be evaluated empties the whole result (after its alert); one
// whose evaluation fails adds nothing (the failure shown and written to the error log).
// Without converting, a value that is not a text is the result.
rt::Value concat(std::string_view text, const ConcatOptions& options = {});

}  // namespace lprint
