// The Windows console adapter: shows the grid's changed rows with WriteConsoleOutput and turns
// the console's key and mouse events (ReadConsoleInput) into the byte sequences the key decoder
// reads, the xterm forms the terminal backend receives, so every key gets the same code.
//
// The screen is drawn on a screen buffer of its own, so the console's text comes back when the
// program ends. Code page 850 bytes are shown as their Unicode characters, control bytes as the
// console's pictures; the console's colour attributes are the screen's own. Ctrl+C (read as a
// key), Ctrl+Break and closing the console window deliver key::kConsoleClose.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/os/clipboard.h"
#include "platform/os/console_io.h"
#include "platform/runtime/text.h"
#include "platform/screen/backend.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/keys.h"

namespace scr {

namespace {

// Pictures of the control bytes 0-31 on the console.
constexpr wchar_t kControlPictures[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Ctrl+Break and the console window being closed, counted by the control handler.
std::atomic<int> closeEvents{0};

// Runs on a thread of the system's, not the reading thread, hence the atomic counter. Returning
// TRUE keeps the default handler from ending the process on Ctrl+C or Ctrl+Break.
BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
    case CTRL_C_EVENT:
    case CTRL_CLOSE_EVENT:
      ++closeEvents;
      // Closing the window ends the process once the handler returns; give the program the
      // time the system allows to see the key and close its tables.
      if (event == CTRL_CLOSE_EVENT) ::Sleep(4000);
      return TRUE;
    default: return FALSE;
  }
}

// The first call sizes the result and the second fills it; a failed conversion gives an empty
// string.
std::wstring wide(std::string_view utf8) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

// Converts a single UTF-16 unit; a failed conversion gives no bytes.
std::string utf8Of(wchar_t c) {
  char buf[8];
  int n = ::WideCharToMultiByte(CP_UTF8, 0, &c, 1, buf, sizeof buf, nullptr, nullptr);
  return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The xterm modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
int modifierOf(DWORD state) {
  int m = 1;
  if (state & SHIFT_PRESSED) m += 1;
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) m += 2;
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) m += 4;
  return m;
}

// The sequence a terminal sends for a cursor, editing or function key; "" for other keys.
std::string sequenceOf(WORD vk, DWORD state) {
  // For example, Ctrl+Shift gives 1 + 1 + 4 = 6, and with it the suffix ";6". Unmodified keys get
  // no parameter.
  const int m = modifierOf(state);
  const std::string mod = m > 1 ? ";" + std::to_string(m) : "";
  // Unmodified Up is ESC [ A and Ctrl+Up is ESC [1;5A. Tilde keys put the modifier before "~", so
  // Ctrl+PgDn is ESC [6;5~. F1-F4 are ESC O P..S unmodified, and take the letter form when
  // modified.
  auto letter = [&](char c) { return m > 1 ? "\033[1" + mod + c : std::string("\033[") + c; };
  auto tilde = [&](int n) { return "\033[" + std::to_string(n) + mod + "~"; };
  auto ss3 = [&](char c) { return m > 1 ? "\033[1" + mod + c : std::string("\033O") + c; };
  switch (vk) {
    case VK_UP: return letter('A');
    case VK_DOWN: return letter('B');
    case VK_RIGHT: return letter('C');
    case VK_LEFT: return letter('D');
    case VK_HOME: return letter('H');
    case VK_END: return letter('F');
    case VK_INSERT: return tilde(2);
    case VK_DELETE: return tilde(3);
    case VK_PRIOR: return tilde(5);
    case VK_NEXT: return tilde(6);
    case VK_F1: return ss3('P');
    case VK_F2: return ss3('Q');
    case VK_F3: return ss3('R');
    case VK_F4: return ss3('S');
    case VK_F5: return tilde(15);
    case VK_F6: return tilde(17);
    case VK_F7: return tilde(18);
    case VK_F8: return tilde(19);
    case VK_F9: return tilde(20);
    case VK_F10: return tilde(21);
    case VK_F11: return tilde(23);
    case VK_F12: return tilde(24);
    // Only Shift+Tab gets a sequence; a plain Tab comes through as its character.
    case VK_TAB: return (state & SHIFT_PRESSED) ? std::string("\033[Z") : std::string();
    default: return {};
  }
}

class ConsoleBackend : public Backend {
 public:
  bool start() {
    in_ = ::GetStdHandle(STD_INPUT_HANDLE);
    original_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // If either standard handle is not a console, start fails and makeTerminalBackend returns
    // nullptr.
    if (!::GetConsoleMode(in_, &inMode_) || !::GetConsoleMode(original_, &outMode_)) return false;
    out_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (out_ == INVALID_HANDLE_VALUE) return false;
    // The output code page is saved before it is switched to 850, so close can restore it.
    outputCp_ = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(850);
    ::SetConsoleCtrlHandler(onControl, TRUE);
    takeConsole();
    setLockKeySource(consoleLocks);
    active_ = true;
    return true;
  }

  // Folds the three lock states into kbstate flags; nullopt when the system cannot report them.
  static std::optional<int> consoleLocks() {
    std::optional<os::LockKeys> locks = os::consoleLockKeys();
    if (!locks) return std::nullopt;
    return (locks->scroll ? kbstate::kScrollLock : 0) | (locks->num ? kbstate::kNumLock : 0) |
           (locks->caps ? kbstate::kCapsLock : 0);
  }

  void present(const Frame& frame) override {
    // The whole frame is kept so repaintAll can redraw after a resize or a resume, although only
    // the rows marked as changed are drawn now.
    last_.assign(frame.cells.begin(), frame.cells.end());
    rows_ = frame.rows, cols_ = frame.cols;
    for (int r : frame.changedRows) drawRow(r);
    cursorRow_ = frame.cursorRow, cursorCol_ = frame.cursorCol, shape_ = frame.cursor;
    placeCursor();
  }

  ReadOutcome read(std::string& bytes, int timeoutMs) override {
    // Close events are checked before and after the wait, so one that arrives while waiting is
    // reported as a timeout and then handed out by takeSignalKey.
    if (closeEvents > 0) return ReadOutcome::TimedOut;
    DWORD wait = ::WaitForSingleObject(in_, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
    if (closeEvents > 0) return ReadOutcome::TimedOut;
    if (wait == WAIT_TIMEOUT) return ReadOutcome::TimedOut;
    if (wait != WAIT_OBJECT_0) return ReadOutcome::EndOfInput;
    INPUT_RECORD records[64];
    DWORD count = 0;
    // Up to 64 records are taken per call; those left over are read on the next call.
    if (!::ReadConsoleInputW(in_, records, 64, &count)) return ReadOutcome::EndOfInput;
    std::string got;
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& rec = records[i];
      if (rec.EventType == KEY_EVENT) got += keyBytes(rec.Event.KeyEvent);
      else if (rec.EventType == MOUSE_EVENT) got += mouseBytes(rec.Event.MouseEvent);
      else if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) repaintAll();
    }
    bytes += got;
    // Bytes is returned even with nothing new when Ctrl+C presses are counted, so the caller goes
    // on to take them as signal keys.
    return got.empty() && breaks_ == 0 ? ReadOutcome::TimedOut : ReadOutcome::Bytes;
  }

  // Close events are handed out before counted Ctrl+C presses, one per call; 0 once both counts
  // are empty.
  int takeSignalKey() override {
    if (closeEvents > 0) {
      --closeEvents;
      return key::kConsoleClose;
    }
    if (breaks_ > 0) {
      --breaks_;
      return key::kConsoleClose;
    }
    return 0;
  }

  // keyBytes sends Alt+key as ESC followed by the key, so an ESC prefix has to be read as Alt.
  bool escapePrefixesAlt() const override { return true; }
  void bell() override { ::MessageBeep(MB_OK); }
  void tone(double frequencyHz, double seconds) override {
    DWORD ms = static_cast<DWORD>(seconds > 0 ? seconds * 1000 : 0);
    // Beep only takes 37-32767 Hz; any other frequency is played as silence for the same time.
    if (frequencyHz >= 37 && frequencyHz <= 32767) ::Beep(static_cast<DWORD>(frequencyHz), ms);
    else ::Sleep(ms);
  }
  void setTitle(std::string_view title) override { ::SetConsoleTitleW(wide(rt::cp850ToUtf8(title)).c_str()); }
  void clipboard(std::string_view cp850Text) override { os::copyToDesktopClipboard(rt::cp850ToUtf8(cp850Text)); }
  void notice(std::string_view text) override {
    if (!active_) return;
    std::wstring line = wide(rt::cp850ToUtf8(text));
    // Written straight to the console buffer on the last visible row, outside the kept frame. Row
    // 24 is used when the window size cannot be read.
    COORD at{0, static_cast<SHORT>(deviceRows() > 0 ? deviceRows() - 1 : 24)};
    DWORD put = 0;
    ::WriteConsoleOutputCharacterW(out_, line.c_str(), static_cast<DWORD>(line.size()), at, &put);
  }
  void suspend() override {
    if (!active_) return;
    giveConsole();
  }
  void resume() override {
    if (!active_) return;
    takeConsole();
    repaintAll();
  }
  // Sizes come from the visible window, not the whole buffer; 0 when the console cannot be
  // queried.
  int deviceRows() const override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(out_, &info)) return 0;
    return info.srWindow.Bottom - info.srWindow.Top + 1;
  }
  int deviceCols() const override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(out_, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  void close() override {
    // active_ makes a second call do nothing, so an explicit close followed by the destructor
    // restores the console only once.
    if (!active_) return;
    active_ = false;
    setLockKeySource({});
    giveConsole();
    ::SetConsoleOutputCP(outputCp_);
    ::CloseHandle(out_);
    out_ = INVALID_HANDLE_VALUE;
  }
  ~ConsoleBackend() override { close(); }

 private:
  // The program's buffer shown and its input modes set: keys as events (Ctrl+C among them),
  // the mouse on, the console's own text selection off.
  void takeConsole() {
    ::SetConsoleActiveScreenBuffer(out_);
    ::SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS);
  }
  // The console as it was before, for a program run in the foreground and at the end.
  void giveConsole() {
    ::SetConsoleMode(in_, inMode_);
    ::SetConsoleActiveScreenBuffer(original_);
  }

  std::string keyBytes(const KEY_EVENT_RECORD& k) {
    // Key releases give nothing. A cursor or function key's sequence wins over its character. Alt
    // counts only without Ctrl, so AltGr, which reports Ctrl with Alt, gives its plain character.
    if (!k.bKeyDown) return {};
    std::string one;
    const DWORD state = k.dwControlKeyState;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) && !(state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED));
    std::string seq = sequenceOf(k.wVirtualKeyCode, state);
    if (!seq.empty()) {
      one = seq;
    } else if (k.uChar.UnicodeChar != 0) {
      wchar_t c = k.uChar.UnicodeChar;
      if (c == 0x03) {  // Ctrl+C: this keyboard's Ctrl+Break
        // Ctrl+C is counted once per repeat and no byte is sent for it.
        breaks_ += k.wRepeatCount > 0 ? k.wRepeatCount : 1;
        return {};
      }
      one = (alt ? "\033" : "") + utf8Of(c);
    } else if (alt && k.wVirtualKeyCode >= 'A' && k.wVirtualKeyCode <= 'Z') {
      one = std::string("\033") + static_cast<char>(k.wVirtualKeyCode - 'A' + 'a');
    } else if (alt && k.wVirtualKeyCode >= '0' && k.wVirtualKeyCode <= '9') {
      one = std::string("\033") + static_cast<char>(k.wVirtualKeyCode);
    }
    std::string out;
    for (WORD i = 0; i < (k.wRepeatCount > 0 ? k.wRepeatCount : 1); ++i) out += one;
    return out;
  }

  // SGR mouse reports: presses and releases of the left and right buttons, and the wheel.
  std::string mouseBytes(const MOUSE_EVENT_RECORD& m) {
    // Console positions are 0-based and SGR reports are 1-based. The modifier bits SGR adds are 4
    // for Shift, 8 for Alt and 16 for Ctrl.
    const int x = m.dwMousePosition.X + 1, y = m.dwMousePosition.Y + 1;
    int mods = 0;
    if (m.dwControlKeyState & SHIFT_PRESSED) mods |= 4;
    if (m.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) mods |= 8;
    if (m.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) mods |= 16;
    auto report = [&](int b, char end) {
      return "\033[<" + std::to_string(b | mods) + ";" + std::to_string(x) + ";" + std::to_string(y) + end;
    };
    if (m.dwEventFlags & MOUSE_WHEELED) {
      // The wheel delta is the signed high word of the button state; a positive delta is wheel up,
      // code 64.
      const bool up = static_cast<SHORT>(HIWORD(m.dwButtonState)) > 0;
      return report(up ? 64 : 65, 'M');
    }
    std::string out;
    // buttons_ holds the previous button state, so presses ("M") and releases ("m") are reported
    // only when a button changes.
    const DWORD now = m.dwButtonState, before = buttons_;
    const struct {
      DWORD bit;
      int code;
    } kButtons[] = {{FROM_LEFT_1ST_BUTTON_PRESSED, 0}, {RIGHTMOST_BUTTON_PRESSED, 2}};
    for (const auto& b : kButtons) {
      if ((now & b.bit) && !(before & b.bit)) out += report(b.code, 'M');
      if (!(now & b.bit) && (before & b.bit)) out += report(b.code, 'm');
    }
    // Movement with no button change is reported as code 35.
    if ((m.dwEventFlags & MOUSE_MOVED) && out.empty()) out += report(35, 'M');
    buttons_ = now;
    return out;
  }

  void drawRow(int r) {
    // Rows outside the kept frame size are skipped.
    if (r < 0 || r >= rows_) return;
    std::vector<CHAR_INFO> line(static_cast<std::size_t>(cols_));
    for (int c = 0; c < cols_; ++c) {
      const Cell& cell = last_[static_cast<std::size_t>(r * cols_ + c)];
      auto byte = static_cast<unsigned char>(cell.ch);
      // Bytes below 0x20 are shown as their pictures; all others are code page 850 characters.
      line[static_cast<std::size_t>(c)].Char.UnicodeChar =
          byte < 0x20 ? kControlPictures[byte] : static_cast<wchar_t>(rt::cp850CodePoint(byte));
      // The attribute byte goes to the console unchanged: the foreground is in the low nibble, the
      // background in the high nibble, and bit 7 is the console's background intensity.
      line[static_cast<std::size_t>(c)].Attributes = static_cast<WORD>(cell.attr & 0xFF);
    }
    SMALL_RECT area{0, static_cast<SHORT>(r), static_cast<SHORT>(cols_ - 1), static_cast<SHORT>(r)};
    ::WriteConsoleOutputW(out_, line.data(), COORD{static_cast<SHORT>(cols_), 1}, COORD{0, 0}, &area);
  }

  void repaintAll() {
    // Bounded by the kept cells, so before the first frame, or after a frame smaller than rows_ ×
    // cols_, nothing outside it is drawn.
    for (int r = 0; r < rows_ && static_cast<std::size_t>(r * cols_) < last_.size(); ++r) drawRow(r);
    placeCursor();
  }

  void placeCursor() {
    CONSOLE_CURSOR_INFO info{};
    info.bVisible = shape_ != CursorShape::None;
    // A Normal cursor fills 15% of the cell; any other visible shape fills 50%.
    info.dwSize = shape_ == CursorShape::Normal ? 15 : 50;
    ::SetConsoleCursorInfo(out_, &info);
    ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(cursorCol_), static_cast<SHORT>(cursorRow_)});
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE original_ = INVALID_HANDLE_VALUE;
  DWORD inMode_ = 0, outMode_ = 0;
  UINT outputCp_ = 0;
  bool active_ = false;
  std::vector<Cell> last_;
  // The standard 25 × 80 size until the first frame arrives.
  int rows_ = 25, cols_ = 80;
  int cursorRow_ = 0, cursorCol_ = 0;
  CursorShape shape_ = CursorShape::Normal;
  // Ctrl+C presses read as keys and not yet handed out by takeSignalKey.
  int breaks_ = 0;
  // Button state from the last mouse event, compared against each new event.
  DWORD buttons_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() {
  auto t = std::make_unique<ConsoleBackend>();
  // nullptr when the handles are not a console or the screen buffer cannot be created.
  if (!t->start()) return nullptr;
  return t;
}

}  // namespace scr
