// tAmbiente (module TTELA) and AMBIENTE: an object that borrows the screen and gives it back as
// it found it. Made, it keeps the whole screen (cTela), every entry of the platform's settings
// table (hSets: number -> value), the cursor row and column (nLinha, nColuna) and, beside them,
// the screen's colour and cursor shape. Close -- and the release of the last value that holds the
// object, so also an error that unwinds past the dialog that made it -- puts all of it back;
// Close may run twice and restores the same state again.
//
// The settings saved are every entry our table has (1 .. 117: the original's 1-47 and 100-113
// with this runtime's later additions 114-117: code pages and time format). The original's
// 200-211 belong to a console library this system no longer has; none of ours corresponds.
#pragma once

#include "platform/runtime/value.h"

namespace environment {

inline constexpr const char* kEnvironmentClass = "TAMBIENTE";

// AMBIENTE(): a new tAmbiente, already holding the state of now.
rt::Value newScreenEnvironment();

}  // namespace environment
