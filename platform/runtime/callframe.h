// Call frames: every library routine pushes a cheap frame (module, routine, line) on entry.
// They give the "Called from" lines of the quit path, GETCALLSTACK, PROCNAME-style look-ups
// and the caller names that remembered choices are keyed by.
#pragma once

#include <string>
#include <vector>

namespace rt {

struct FrameInfo {
  const char* module;
  const char* routine;
  int line;
};

class CallFrame {
 public:
  CallFrame(const char* module, const char* routine, int line = 0);
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;
  // Updates the line of the innermost frame of this routine (for error positions).
  void at(int line);

 private:
  std::size_t depth_;
};

// The frames from the innermost (0) outwards.
std::vector<FrameInfo> callStack();
// PROCNAME(n): the routine n levels up from the innermost; "" past the outermost.
std::string procName(int level = 0);
int procLine(int level = 0);
std::string procModule(int level = 0);
// Drops frames above `depth` (used when the quit path unwinds past them).
std::size_t callDepth();
// Notes `line` as the place the innermost routine has reached (RT_LINE), so that a failure
// raised in what it calls next is reported at that line rather than at the routine's start.
void noteLine(int line);

}  // namespace rt

// Pushes the frame of the enclosing routine: RT_FRAME("LIBTAB", "CRIACAMPO");
#define RT_FRAME(module, routine) ::rt::CallFrame rt_frame_(module, routine, __LINE__)
// Before a call that may fail, in a routine or in one of its helpers: RT_LINE();
#define RT_LINE() ::rt::noteLine(__LINE__)
