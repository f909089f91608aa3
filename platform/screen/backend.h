// What the screen model needs of the outside world: a backend receives the changed rows of
// the cell grid and gives raw input bytes with a time-out. Three exist:
//   - the terminal backend (ncurses, terminal_backend.cpp), chosen when standard input is a
//     terminal: code page 850 glyphs shown as their Unicode forms, 16 colours;
//   - the headless backend, chosen when standard input is not a terminal: input bytes read
//     from standard input, console lines written to standard output in the locale's
//     encoding, nothing else shown (the grid is still kept, so captures work);
//   - the same headless backend over an in-memory input and output, for tests.
// Only the backend touches the terminal or the standard streams; the model never does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/colour.h"

namespace scr {

struct Cell {
  char ch = ' ';  // code page 850 byte
  Attr attr = kDefaultAttr;
  bool operator==(const Cell&) const = default;
};

// Cursor shapes (SetCursor): none, normal (underline), insert (half block), and two more the
// original knows, shown as the insert shape.
enum class CursorShape : int { None = 0, Normal = 1, Insert = 2, Special1 = 3, Special2 = 4 };

// What a backend is handed to show: the whole grid (rows × cols, row-major), the rows that
// changed since the last frame, and the cursor.
struct Frame {
  int rows = 25;
  int cols = 80;
  std::span<const Cell> cells;
  std::span<const int> changedRows;
  int cursorRow = 0;
  int cursorCol = 0;
  CursorShape cursor = CursorShape::Normal;
};

enum class ReadOutcome { Bytes, TimedOut, EndOfInput };

// The system's steady clock in milliseconds.
std::int64_t steadyClockMs();

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the changed rows of the frame.
  virtual void present(const Frame& frame) = 0;
  // Waits up to `timeoutMs` milliseconds (-1: without limit) for input and appends what came to
  // `bytes`. EndOfInput: the input is closed (headless input ran out, the terminal hung up).
  virtual ReadOutcome read(std::string& bytes, int timeoutMs) = 0;
  // A monotonic clock in milliseconds: the system's steady clock unless a backend keeps its
  // own (the in-memory backend's advances only when it is asked to wait, so tests with
  // time-outs run instantly).
  virtual std::int64_t nowMs();
  // True when the terminal sends Alt+letter as ESC followed by the letter. Headless input
  // takes ESC as the Esc key whatever follows it (unless it begins a cursor or function key
  // sequence).
  virtual bool escapePrefixesAlt() const { return false; }
  // True when input already waiting must survive a type-ahead clear: piped keys are answers
  // given in advance (`printf 'SS' | ampliar 20`), not stray keystrokes.
  virtual bool keepsTypeAhead() const { return false; }
  // A key that arrived as an event rather than as bytes (key::kConsoleClose when the terminal
  // hangs up or the user presses Ctrl+Break); 0 when none waits.
  virtual int takeSignalKey() { return 0; }
  // A line or text of the scrolling console (QOUT/QQOUT), code page 850 bytes; `newLine` when
  // the text starts a new line. The terminal shows console text through the grid instead.
  virtual void consoleText(std::string_view text, bool newLine) { (void)text, (void)newLine; }
  virtual void bell() {}
  virtual void tone(double frequencyHz, double seconds) { (void)frequencyHz, (void)seconds; }
  virtual void setTitle(std::string_view cp850Title) { (void)cp850Title; }
  // Hands the clipboard text (code page 850) to the device: a terminal receives it as an
  // OSC 52 sequence, which terminals that allow it put on the desktop clipboard.
  virtual void clipboard(std::string_view cp850Text) { (void)cp850Text; }
  // A short note for the user outside the grid (the terminal is smaller than the screen...):
  // code page 850 text; the terminal backend shows it on its last line, headless on stderr.
  virtual void notice(std::string_view text) { (void)text; }
  // The error handler's quit report for standard error (code page 850, CR LF lines). A backend
  // that shows the screen on the terminal keeps it and writes it to standard error once the
  // terminal is restored (close), since whatever reaches the terminal while the screen is shown
  // is wiped when it is restored; it then returns true. False: the caller writes it now.
  virtual bool keepErrorReport(std::string_view text) { return (void)text, false; }
  // The size of the device the grid is shown on (the terminal's); 0 when there is none.
  virtual int deviceRows() const { return 0; }
  virtual int deviceCols() const { return 0; }
  // Hands the terminal to a program run in the foreground (suspend) and takes it back
  // (resume; the caller then presents the whole grid again).
  virtual void suspend() {}
  virtual void resume() {}
  // Ends the backend's hold on the terminal (shutdown); further calls may do nothing.
  virtual void close() {}
};

// The headless backend. `input` gives more bytes (false when the input is closed; it may wait
// up to the given milliseconds, -1 without limit, and return true with nothing read for a
// time-out); `output` receives console text already converted to the output encoding.
class HeadlessBackend : public Backend {
 public:
  using InputFn = std::function<ReadOutcome(std::string& bytes, int timeoutMs)>;
  using OutputFn = std::function<void(std::string_view)>;
  using ClockFn = std::function<std::int64_t()>;
  HeadlessBackend(InputFn input, OutputFn output, OutputFn errors, ClockFn clock, bool utf8Output);

  void present(const Frame&) override {}
  ReadOutcome read(std::string& bytes, int timeoutMs) override;
  std::int64_t nowMs() override;
  bool keepsTypeAhead() const override { return true; }
  void consoleText(std::string_view text, bool newLine) override;
  void notice(std::string_view text) override;
  // Ends an open console line (the last QQOUT text) with a line end.
  void close() override;

 private:
  InputFn input_;
  OutputFn output_;
  OutputFn errors_;
  ClockFn clock_;
  bool utf8_;
  bool lineOpen_ = false;
};

// A headless backend over in-memory bytes, for tests: `input` is all the input there will ever
// be (more can be added with feed()); console text collects in output(). Its clock advances
// only when a read times out, by the time-out asked for.
class MemoryBackend : public Backend {
 public:
  explicit MemoryBackend(std::string input = "");
  void feed(std::string_view bytes) { input_ += bytes; }
  // A read without time-out and without bytes left reports the end of input (tests never
  // block); a read with a time-out advances the clock by it.
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }
  int framesPresented() const { return frames_; }
  std::int64_t clock() const { return now_; }
  void advance(std::int64_t ms) { now_ += ms; }
  int bells() const { return bells_; }
  const std::string& title() const { return title_; }

  void present(const Frame&) override { ++frames_; }
  ReadOutcome read(std::string& bytes, int timeoutMs) override;
  std::int64_t nowMs() override { return now_; }
  bool keepsTypeAhead() const override { return true; }
  void consoleText(std::string_view text, bool newLine) override;
  void bell() override { ++bells_; }
  void tone(double, double seconds) override { ++bells_, now_ += static_cast<std::int64_t>(seconds * 1000); }
  void setTitle(std::string_view t) override { title_ = std::string(t); }
  void clipboard(std::string_view t) override { clipboard_ = std::string(t); }
  const std::string& clipboardSent() const { return clipboard_; }
  void notice(std::string_view text) override { errors_ += std::string(text) + "\n"; }

 private:
  std::string input_;
  std::size_t pos_ = 0;
  std::string output_;
  std::string errors_;
  std::string title_;
  std::string clipboard_;
  std::int64_t now_ = 0;
  int frames_ = 0;
  int bells_ = 0;
};

// The headless backend over the process's standard input, output and error.
std::unique_ptr<Backend> makeStdioBackend();
// The ncurses terminal backend on the process's terminal. nullptr when the terminal cannot
// be set up (then the caller falls back to the headless backend).
std::unique_ptr<Backend> makeTerminalBackend();
// The backend a program gets: the terminal one when standard input is a terminal, else the
// headless one.
std::unique_ptr<Backend> makeDefaultBackend();

}  // namespace scr
