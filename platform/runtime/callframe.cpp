/*
 * Keeps one static vector of frames shared by every caller. Each CallFrame pushes its entry on
 * construction and, on destruction, cuts the vector back to the size it found. Look-ups count
 * levels from the back, so level 0 is the innermost frame.
 */
#include "platform/runtime/callframe.h"

namespace rt {

namespace {
std::vector<FrameInfo>& frames() {
  static std::vector<FrameInfo> stack;
  return stack;
}
}  // namespace

// depth_ is the index the new frame takes: with two frames already pushed it is 2.
CallFrame::CallFrame(const char* module, const char* routine, int line) : depth_(frames().size()) {
  frames().push_back({module, routine, line});
}

// Resizing instead of popping also drops any deeper frames still left above this one.
CallFrame::~CallFrame() {
  // Exceptions unwinding the quit path destroy frames innermost first, so the size is exact.
  frames().resize(depth_);
}

void CallFrame::at(int line) {
  if (depth_ < frames().size()) frames()[depth_].line = line;
}

std::vector<FrameInfo> callStack() {
  const auto& f = frames();
  return std::vector<FrameInfo>(f.rbegin(), f.rend());
}

std::string procName(int level) {
  const auto& f = frames();
  if (level < 0 || static_cast<std::size_t>(level) >= f.size()) return "";
  return f[f.size() - 1 - static_cast<std::size_t>(level)].routine;
}

int procLine(int level) {
  const auto& f = frames();
  if (level < 0 || static_cast<std::size_t>(level) >= f.size()) return 0;
  return f[f.size() - 1 - static_cast<std::size_t>(level)].line;
}

std::string procModule(int level) {
  const auto& f = frames();
  if (level < 0 || static_cast<std::size_t>(level) >= f.size()) return "";
  return f[f.size() - 1 - static_cast<std::size_t>(level)].module;
}

std::size_t callDepth() { return frames().size(); }

void noteLine(int line) {
  if (!frames().empty()) frames().back().line = line;
}

}  // namespace rt
