// The terminal adapter: shows the grid's changed rows through ncurses and reads the
// terminal's bytes for the key decoder. The only file that talks to the terminal.
//
// Clipboard text goes to the desktop's clipboard tool when the session has one, else to the
// terminal as an OSC 52 sequence.
// Colours: attribute colours 0-15 in the console's order (black, blue, green, cyan, red,
// magenta, brown, white; +8 bright) mapped to the terminal's; on an 8-colour terminal a bright
// foreground is shown bold and a bright background as the plain one. Code page 850 bytes are
// shown as their Unicode characters; control bytes as the console's pictures (☺, ♥, ►...).
// A terminal larger than 25×80 shows the screen in its top-left corner; a smaller one shows
// what fits and says so once. Ctrl+C (this keyboard's Ctrl+Break) and the terminal hanging up
// deliver key::kConsoleClose.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/os/clipboard.h"
#include "platform/os/console_io.h"
#include "platform/runtime/text.h"
#include "platform/screen/backend.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/keys.h"

namespace scr {

namespace {

volatile std::sig_atomic_t hangUp = 0;
extern "C" void onHangUp(int) { hangUp = 1; }

// Pictures of the control bytes 0-31 on the console.
constexpr char32_t kControlPictures[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Console colour number (0-7) -> curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool cursesActive = false;
// The quit report kept until the terminal is restored (UTF-8).
std::string& keptReport() {
  static std::string report;
  return report;
}
void writeKeptReport() {
  std::string& report = keptReport();
  if (report.empty()) return;
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  report.clear();
}
void endCursesAtExit() {
  if (cursesActive) endwin();
  cursesActive = false;
  writeKeptReport();
}

class TerminalBackend : public Backend {
 public:
  bool start() {
    std::setlocale(LC_CTYPE, "");
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) return false;
    set_term(screen_);
    cursesActive = true;
    std::atexit(endCursesAtExit);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // the key decoder reads the sequences itself
    meta(stdscr, TRUE);
    if (has_colors()) {
      start_color();
      sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 257;
    }
    pairsMade_.assign(257, false);
    std::signal(SIGHUP, onHangUp);
    clearok(curscr, TRUE);
    mouseReports(true);
    setLockKeySource(consoleLocks);
    return true;
  }

  // The lock keys of the Linux console the program runs on; nothing on a terminal emulator.
  static std::optional<int> consoleLocks() {
    std::optional<os::LockKeys> locks = os::consoleLockKeys();
    if (!locks) return std::nullopt;
    return (locks->scroll ? kbstate::kScrollLock : 0) | (locks->num ? kbstate::kNumLock : 0) |
           (locks->caps ? kbstate::kCapsLock : 0);
  }

  // xterm mouse reports (button presses, releases and the wheel, in the SGR form the key
  // decoder reads); off while another program has the terminal and at the end.
  static void mouseReports(bool on) {
    std::fputs(on ? "\033[?1000h\033[?1006h" : "\033[?1006l\033[?1000l", stdout);
    std::fflush(stdout);
  }

  void present(const Frame& frame) override {
    last_.assign(frame.cells.begin(), frame.cells.end());
    checkSize();
    for (int r : frame.changedRows) drawRow(r, frame);
    cursorRow_ = frame.cursorRow, cursorCol_ = frame.cursorCol, shape_ = frame.cursor;
    placeCursor();
    doupdate();
  }

  ReadOutcome read(std::string& bytes, int timeoutMs) override {
    // After a hang-up the close key is delivered first (takeSignalKey), then the input ends.
    if (hangUp) return hangUp == 1 ? ReadOutcome::TimedOut : ReadOutcome::EndOfInput;
    wtimeout(stdscr, timeoutMs < 0 ? -1 : timeoutMs);
    int ch = wgetch(stdscr);
    if (hangUp) return ReadOutcome::TimedOut;
    if (ch == ERR) {
      // A terminal that went away without the hang-up signal reaching us (the signal blocked,
      // or sent to another process group) makes every read fail at once: without this, a
      // program waiting for a key would spin on it for ever. It ends as a hang-up does.
      if (os::stdinHungUp()) hangUp = 1;
      return ReadOutcome::TimedOut;
    }
    std::string got;
    for (;;) {
      if (ch == KEY_RESIZE) {
        repaintAll();
      } else if (ch == 0x03) {
        ++breaks_;
      } else if (ch >= 0 && ch <= 0xFF) {
        got += static_cast<char>(ch);
      }
      wtimeout(stdscr, 0);  // the rest of a sequence is already there
      ch = wgetch(stdscr);
      if (ch == ERR) break;
    }
    bytes += got;
    return got.empty() && breaks_ == 0 ? ReadOutcome::TimedOut : ReadOutcome::Bytes;
  }

  int takeSignalKey() override {
    if (hangUp == 1) {
      hangUp = 2;  // delivered once; reads report the end of input from now on
      return key::kConsoleClose;
    }
    if (breaks_ > 0) {
      --breaks_;
      return key::kConsoleClose;
    }
    return 0;
  }

  bool escapePrefixesAlt() const override { return true; }
  void bell() override { beep(); }
  void tone(double frequencyHz, double seconds) override {
    (void)frequencyHz;  // a terminal has one bell sound
    beep();
    if (seconds > 0) napms(static_cast<int>(seconds * 1000));
  }
  void setTitle(std::string_view title) override {
    std::string t = "\033]0;" + rt::cp850ToUtf8(title) + "\007";
    std::fputs(t.c_str(), stdout);
    std::fflush(stdout);
  }
  // The desktop's clipboard tool when the session has one; otherwise the terminal's clipboard
  // sequence (OSC 52), which terminals that allow it put on the desktop clipboard.
  void clipboard(std::string_view cp850Text) override {
    std::string text = rt::cp850ToUtf8(cp850Text);
    if (os::copyToDesktopClipboard(text)) return;
    std::string t = "\033]52;c;" + base64(text) + "\007";
    std::fputs(t.c_str(), stdout);
    std::fflush(stdout);
  }
  static std::string base64(std::string_view bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
      out += kDigits[(v >> 18) & 63];
      out += kDigits[(v >> 12) & 63];
      out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
      out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
  }
  void notice(std::string_view text) override {
    if (!cursesActive) return;
    std::string line = rt::cp850ToUtf8(text);
    attrset(A_REVERSE);
    mvaddnstr(LINES - 1, 0, line.c_str(), COLS);
    attrset(A_NORMAL);
    doupdate();
    refresh();
  }
  void suspend() override {
    if (!cursesActive) return;
    mouseReports(false);
    curs_set(1);
    endwin();  // the terminal's own modes back, for the program run in the foreground
  }
  void resume() override {
    if (!cursesActive) return;
    // The next refresh puts the terminal back in the program's modes; the whole screen is
    // drawn anew, as the program run meanwhile may have written over it.
    clearok(curscr, TRUE);
    doupdate();
    mouseReports(true);
  }
  bool keepErrorReport(std::string_view text) override {
    if (!cursesActive) return false;
    keptReport() += rt::cp850ToUtf8(text);
    return true;
  }
  int deviceRows() const override { return LINES; }
  int deviceCols() const override { return COLS; }
  void close() override {
    if (!cursesActive) return;
    setLockKeySource({});
    mouseReports(false);
    curs_set(1);
    endwin();
    cursesActive = false;
    if (screen_) delscreen(screen_);
    screen_ = nullptr;
    writeKeptReport();  // on the restored terminal, where it stays
  }
  ~TerminalBackend() override { close(); }

 private:
  void checkSize() {
    bool small = LINES < 25 || COLS < 80;
    if (small && !toldSmall_) {
      toldSmall_ = true;
      pendingNotice_ = true;
    }
  }

  int pairFor(Attr a, attr_t& extra) {
    int fg = a & 0x0F, bg = (a >> 4) & 0x0F;
    extra = A_NORMAL;
    if (!has_colors()) {
      if (bg > fg) extra |= A_REVERSE;
      return 0;
    }
    short f, b;
    int pair;
    if (sixteen_) {
      f = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      b = static_cast<short>(kCursesColour[bg & 7] + (bg & 8));
      pair = 1 + fg * 16 + bg;
    } else {
      if (fg & 8) extra |= A_BOLD;
      f = kCursesColour[fg & 7];
      b = kCursesColour[bg & 7];
      pair = 1 + (fg & 7) * 8 + (bg & 7);
    }
    if (!pairsMade_[static_cast<std::size_t>(pair)]) {
      init_pair(static_cast<short>(pair), f, b);
      pairsMade_[static_cast<std::size_t>(pair)] = true;
    }
    return pair;
  }

  void drawRow(int r, const Frame& frame) {
    if (r >= LINES) return;
    int width = std::min(frame.cols, COLS);
    for (int c = 0; c < width; ++c) {
      const Cell& cell = frame.cells[static_cast<std::size_t>(r * frame.cols + c)];
      auto byte = static_cast<unsigned char>(cell.ch);
      wchar_t w[2] = {static_cast<wchar_t>(byte < 0x20 ? kControlPictures[byte] : rt::cp850CodePoint(byte)), 0};
      attr_t extra;
      int pair = pairFor(cell.attr, extra);
      cchar_t cc;
      setcchar(&cc, w, extra, static_cast<short>(pair), nullptr);
      // The bottom-right corner of the terminal scrolls when written with some terminals.
      if (r == LINES - 1 && c == COLS - 1) mvins_wch(r, c, &cc);
      else mvadd_wch(r, c, &cc);
    }
    if (pendingNotice_ && r == std::min(LINES, frame.rows) - 1) showSmallNotice();
    wnoutrefresh(stdscr);
  }

  void showSmallNotice() {
    pendingNotice_ = false;
    std::string text = "Terminal " + std::to_string(LINES) + "x" + std::to_string(COLS) +
                       " menor que a tela de 25x80: parte da tela não aparece.";
    attrset(A_REVERSE);
    mvaddnstr(std::min(LINES, 25) - 1, 0, text.c_str(), COLS);
    attrset(A_NORMAL);
  }

  void repaintAll() {
    if (last_.size() != 25 * 80) return;
    clear();
    Frame frame;
    frame.cells = last_;
    std::vector<int> rows(25);
    for (int r = 0; r < 25; ++r) rows[static_cast<std::size_t>(r)] = r;
    frame.changedRows = rows;
    checkSize();
    for (int r : rows) drawRow(r, frame);
    placeCursor();
    doupdate();
  }

  void placeCursor() {
    int visibility = shape_ == CursorShape::None ? 0 : shape_ == CursorShape::Normal ? 1 : 2;
    curs_set(visibility);
    if (cursorRow_ < LINES && cursorCol_ < COLS) move(cursorRow_, cursorCol_);
    wnoutrefresh(stdscr);
  }

  SCREEN* screen_ = nullptr;
  bool sixteen_ = false;
  std::vector<bool> pairsMade_;
  std::vector<Cell> last_;
  int cursorRow_ = 0, cursorCol_ = 0;
  CursorShape shape_ = CursorShape::Normal;
  int breaks_ = 0;
  bool toldSmall_ = false;
  bool pendingNotice_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() {
  auto t = std::make_unique<TerminalBackend>();
  if (!t->start()) return nullptr;
  return t;
}

}  // namespace scr
