// What the two sides of a second process say to each other (tests/support/second_process.h).
#pragma once

namespace testsupport::protocol {

// The first argument of a second process: hold what the action takes until told to let go, or
// run the action to its end and exit with its code.
inline constexpr const char* kHoldFlag = "--second-process-hold";
inline constexpr const char* kRunFlag = "--second-process-run";

// The one byte a holding process reports, and the one it is told to let go with.
inline constexpr char kHolding = 'Y';
inline constexpr char kNotHeld = 'N';
inline constexpr char kLetGo = 'G';

// Exit codes of a second process that could not do its part.
inline constexpr int kNoSuchAction = 97;
inline constexpr int kLostParent = 98;
// What the test takes as the code of a process that did not end by itself.
inline constexpr int kDidNotEnd = 99;

}  // namespace testsupport::protocol
