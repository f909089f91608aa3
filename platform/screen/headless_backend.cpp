// The headless backend (standard input not a terminal) and its in-memory twin for tests.
#include <chrono>
#include <optional>
#include <thread>

#include "platform/os/console_io.h"
#include "platform/os/system_info.h"
#include "platform/runtime/text.h"
#include "platform/screen/backend.h"

namespace scr {

namespace {

std::string lowerAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The output encoding the locale names: Latin-1 when it says ISO-8859-1/15, else UTF-8
// (also for the "C" locale: a modern terminal or log viewer reads UTF-8).
bool localeIsUtf8() {
  // The first of these variables that is set and non-empty decides the result, so LC_ALL outranks
  // LC_CTYPE, which outranks LANG. For example, LANG=pt_BR.ISO-8859-1 lowercases to
  // "pt_br.iso-8859-1", which contains "8859", so the output is Latin-1.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::optional<std::string> v = os::environment(name);
    if (v && !v->empty()) {
      std::string s = lowerAscii(*v);
      return !(s.find("8859") != std::string::npos || s.find("latin1") != std::string::npos);
    }
  }
  return true;
}

// Each code page 850 byte becomes its Unicode code point, which is the same value in Latin-1 when
// below 0x100; any other character becomes '?', so the output has one byte per input byte.
std::string toLatin1(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size());
  for (char c : cp850) {
    char32_t cp = rt::cp850CodePoint(static_cast<unsigned char>(c));
    out += cp < 0x100 ? static_cast<char>(cp) : '?';
  }
  return out;
}

}  // namespace

HeadlessBackend::HeadlessBackend(InputFn input, OutputFn output, OutputFn errors, ClockFn clock, bool utf8Output)
    : input_(std::move(input)), output_(std::move(output)), errors_(std::move(errors)), clock_(std::move(clock)),
      utf8_(utf8Output) {}

ReadOutcome HeadlessBackend::read(std::string& bytes, int timeoutMs) {
  ReadOutcome r = input_(bytes, timeoutMs);
  return r;
}

std::int64_t steadyClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t Backend::nowMs() { return steadyClockMs(); }

std::int64_t HeadlessBackend::nowMs() { return clock_(); }

// A line break is written lazily, before the next line's text rather than after the current one.
// For example, ("a", true) then ("b", true) writes "a", then "\nb", and close() supplies the final
// "\n".
void HeadlessBackend::consoleText(std::string_view text, bool newLine) {
  std::string out;
  if (newLine && lineOpen_) out += '\n';
  out += utf8_ ? rt::cp850ToUtf8(text) : toLatin1(text);
  // Once true, lineOpen_ stays true until close(); an empty text without newLine leaves it
  // unchanged.
  lineOpen_ = lineOpen_ || newLine || !text.empty();
  output_(out);
}

void HeadlessBackend::notice(std::string_view text) {
  errors_((utf8_ ? rt::cp850ToUtf8(text) : toLatin1(text)) + "\n");
}

void HeadlessBackend::close() {
  if (lineOpen_) output_("\n");
  // Clearing lineOpen_ makes a second close() write nothing.
  lineOpen_ = false;
}

MemoryBackend::MemoryBackend(std::string input) : input_(std::move(input)) {}

// All remaining input is handed over in one read; after that, a timed wait adds its time-out to
// now_ instead of sleeping, and a wait without a time-out reports the end.
ReadOutcome MemoryBackend::read(std::string& bytes, int timeoutMs) {
  if (pos_ < input_.size()) {
    bytes.append(input_, pos_);
    pos_ = input_.size();
    return ReadOutcome::Bytes;
  }
  if (timeoutMs < 0) return ReadOutcome::EndOfInput;
  now_ += timeoutMs;
  return ReadOutcome::TimedOut;
}

void MemoryBackend::consoleText(std::string_view text, bool newLine) {
  // Separators go only between lines, with no trailing newline, and the text is kept in code page
  // 850.
  if (newLine && !output_.empty()) output_ += '\n';
  output_ += text;
}

std::unique_ptr<Backend> makeStdioBackend() {
  // Once standard input is closed, a wait with a time-out sleeps it out and one without a
  // time-out reports the end of input.
  auto closed = std::make_shared<bool>(false);
  auto input = [closed](std::string& bytes, int timeoutMs) {
    if (!*closed) {
      switch (os::readStdin(bytes, timeoutMs)) {
        case os::StdinRead::Bytes: return ReadOutcome::Bytes;
        case os::StdinRead::TimedOut: return ReadOutcome::TimedOut;
        // This falls through to the code below, so even the first end of input sleeps out a timed
        // wait.
        case os::StdinRead::EndOfInput: *closed = true; break;
      }
    }
    if (timeoutMs < 0) return ReadOutcome::EndOfInput;
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return ReadOutcome::TimedOut;
  };
  return std::make_unique<HeadlessBackend>(
      input, [](std::string_view s) { os::writeStdout(s); }, [](std::string_view s) { os::writeStderr(s); },
      steadyClockMs, localeIsUtf8());
}

std::unique_ptr<Backend> makeDefaultBackend() {
  if (os::stdinIsTerminal()) {
    // A null terminal backend falls back to the standard streams.
    if (auto t = makeTerminalBackend()) return t;
  }
  return makeStdioBackend();
}

}  // namespace scr
