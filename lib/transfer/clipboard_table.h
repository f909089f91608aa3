// The clipboard routines: TABLETOCLIPBOARD (the current table, or a browse's columns, as
// tab-separated text that spreadsheets paste as cells) and COPYTOCLIPBOARD (the clipboard text
// read and, when a value is given, replaced). The browse editor binds Ctrl+C and Alt+Ins to
// them by name.
//
// The text: a header line with every column title followed by a tab (the last one too), then
// one line per record with its values separated by tabs; every line ends with CR LF. A value
// is its X_TO_C text with its line breaks made line feeds and its double quotes removed, and
// enclosed in double quotes when it had a line break (CR, LF or the soft break 8D).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace transfer {

// One value as the clipboard table writes it.
std::string clipboardValue(const rt::Value& value);

// TABLETOCLIPBOARD. `browse`: an object answering COLCOUNT and GETCOLUMN(n) whose columns
// answer HEADING and BLOCK, or nil for the current table's fields. `filter`: an expression
// text ("" for every record). The current record is the same afterwards.
void tableToClipboard(const rt::Value& browse = {}, bool confirm = false, std::string_view filter = "");

// COPYTOCLIPBOARD: the clipboard text before the call; a non-nil value replaces it with its
// X_TO_C text.
std::string copyToClipboard(const rt::Value& value = {});

}  // namespace transfer
