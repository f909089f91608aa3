// The 25×80 text console: a grid of cells (code page 850 byte, colour attribute) with a
// cursor, the current colours, the output devices (screen, printer channel, extra file), the
// keyboard (key queue, waits with time-out, hot keys, event mask) and the alert box.
//
// All drawing goes to the grid; the backend (backend.h) is handed the changed rows at a
// bounded rate: at the end of the outermost batch, before every keyboard wait, and otherwise
// at most every kRefreshIntervalMs. Tests read the grid with cell() and drive the keyboard
// through a MemoryBackend.
//
// Coordinates are counted from 0: rows 0..maxRow() (24), columns 0..maxCol() (79). Writes and
// boxes outside the grid are clipped, never an error. Texts are code page 850 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/status.h"
#include "platform/runtime/value.h"
#include "platform/screen/backend.h"
#include "platform/screen/colour.h"
#include "platform/screen/keys.h"

namespace scr {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kRefreshIntervalMs = 40;

// Frame strings: 8 characters (top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left), optionally a 9th fill character. Code page 850 bytes.
inline constexpr std::string_view kSingleFrame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";  // ┌─┐│┘─└│
inline constexpr std::string_view kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";  // ╔═╗║╝═╚║

// A hot-key action: a block value (called with the routine name, line and input variable as
// the original passes them) or a text naming a routine of rt::registry().
using KeyAction = rt::Value;

class Screen {
 public:
  explicit Screen(std::unique_ptr<Backend> backend);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Replaces the backend (tests install a MemoryBackend) and resets the whole state: blank
  // grid, default colours, cursor at 0,0, empty key queue, no hot keys, devices closed.
  void reset(std::unique_ptr<Backend> backend);
  Backend& backend() { return *backend_; }

  // ---- Size and cells -------------------------------------------------------------------
  int rows() const { return kRows; }
  int cols() const { return kCols; }
  int maxRow() const { return kRows - 1; }
  int maxCol() const { return kCols - 1; }
  Cell cell(int row, int col) const;  // a blank W/N cell outside the grid
  // The characters of one row, or of the whole screen with CR LF after every row
  // (what a screen capture writes).
  std::string rowText(int row) const;
  std::string screenText() const;

  // ---- Colours --------------------------------------------------------------------------
  // SetColor(): the current colour string ("W/N,N/W,N/N,N/N,N/W"); setColour lays a new
  // string over it (empty pairs keep their slot) and returns the previous string. An empty
  // text restores the defaults.
  std::string colour() const;
  std::string setColour(std::string_view colours);
  const ColourSet& colours() const { return colours_; }
  Attr standardAttr() const { return colours_.standard; }
  Attr enhancedAttr() const { return colours_.enhanced; }

  // ---- Drawing on the grid (DispOutAt, DispBox, Scroll...; always the screen) -----------
  // Writes text at (row, col) in the standard colour, a colour string's first pair, or an
  // attribute; the cursor moves after the text (as DispOutAt leaves it).
  void write(int row, int col, std::string_view text);
  void write(int row, int col, std::string_view text, std::string_view colour);
  void write(int row, int col, std::string_view text, Attr attr);
  // Writes at the cursor and moves it (DispOut), clipped at the right edge.
  void writeAtCursor(std::string_view text, Attr attr);
  // Draws a frame (8 characters, kSingleFrame/kDoubleFrame or any other) in `attr`; a 9th
  // character in `frame`, or `fill` when given, fills the inside. A box one row or column
  // high draws what fits.
  void box(int top, int left, int bottom, int right, std::string_view frame, Attr attr,
           std::optional<char> fill = std::nullopt);
  // Fills the region with blanks in `attr` (default: the standard colour).
  void clear(int top, int left, int bottom, int right, std::optional<Attr> attr = std::nullopt);
  void clearScreen();  // CLS: all blank in the standard colour, cursor at 0,0
  // Scroll(): moves the region's contents up (rows > 0) / down (rows < 0) and left (cols > 0)
  // / right (cols < 0), blanking what is uncovered in the standard colour; 0 and 0 clears.
  void scroll(int top, int left, int bottom, int right, int rows, int cols = 0);
  // Keeps the characters and gives every cell of the region the attribute (shadows).
  void recolour(int top, int left, int bottom, int right, Attr attr);
  void putCell(int row, int col, Cell c);

  // ---- Saving and restoring -------------------------------------------------------------
  // SaveScreen(): two bytes per cell (character, attribute), row by row; the region is
  // clipped to the grid. restoreRegion() puts such a value back over the same rectangle;
  // a value shorter than the rectangle restores the cells it has.
  std::string saveRegion(int top, int left, int bottom, int right) const;
  void restoreRegion(int top, int left, int bottom, int right, std::string_view saved);
  std::string saveAll() const { return saveRegion(0, 0, maxRow(), maxCol()); }
  void restoreAll(std::string_view saved) { restoreRegion(0, 0, maxRow(), maxCol(), saved); }

  // ---- Cursor ---------------------------------------------------------------------------
  int row() const { return cursorRow_; }  // Row()/Col(): the last position written or set
  int col() const { return cursorCol_; }
  void setPos(int row, int col);
  CursorShape cursor() const { return cursor_; }
  CursorShape setCursor(CursorShape shape);  // returns the previous shape

  // ---- Batched drawing ------------------------------------------------------------------
  // DispBegin()/DispEnd(): nothing reaches the terminal until the outermost end. Nested.
  void beginDraw();
  void endDraw();
  int drawDepth() const { return drawDepth_; }
  // Hands the changed rows to the backend now (also done before every keyboard wait).
  void refresh();

  // ---- Console and output devices -------------------------------------------------------
  // QOUT ("?"): a new line of the scrolling console, then the text; QQOUT: the text where the
  // console is. The console text goes to the screen when the console is on (scrolling the
  // whole screen up at the bottom), to the printer channel when the printer is on, and to
  // the extra file when it is active.
  void qout(std::string_view text);
  void qqout(std::string_view text);
  // DEVPOS/DEVOUT (@ ... SAY): position and write on the current device, the screen or the
  // printer channel (where a move to an earlier row ejects the page).
  void devPos(int row, int col);
  void devOut(std::string_view text, std::optional<Attr> attr = std::nullopt);
  // SET DEVICE TO SCREEN / PRINTER; returns the previous name ("SCREEN" or "PRINTER").
  std::string setDevice(std::string_view device);
  bool deviceIsPrinter() const;
  bool setConsole(bool on);  // returns the previous state
  bool console() const;
  bool setPrinter(bool on);  // SET PRINTER ON/OFF: console text also goes to the printer
  bool printer() const;
  // SET PRINTER TO: a port name ("LPT1", "PRN", "COM2"...) or a file path, opened to replace
  // or to append; "" closes the target. A port's output goes to the system's print spooler
  // when the document is closed (the target changed or closed); without a spooler the port
  // cannot be opened. The previous target is closed first. Failures come back as a Status.
  rt::Status setPrinterTarget(std::string_view target, bool append = false);
  std::string printerTarget() const;
  // The "extra" output file (SET EXTRA/EXTRAFILE): receives the console text when active.
  rt::Status setExtraFile(std::string_view path, bool append = false);
  bool setExtra(bool on);
  // The print head: PRow()/PCol(), SetPRC(), EJECT.
  int prow() const { return printRow_; }
  int pcol() const { return printCol_; }
  void setPrintHead(int row, int col);
  void eject();
  // Writes bytes to the printer channel as they are (printer control sequences).
  void printerRaw(std::string_view bytes);

  // Installs how a port's print job is handed to the print spooler: (port, bytes) -> status.
  // Installed by platform/os at start-up; without one, port targets cannot be opened.
  using Spooler = std::function<rt::Status(std::string_view port, std::string_view bytes)>;
  static void installSpooler(Spooler spooler);

  // ---- Keyboard -------------------------------------------------------------------------
  // INKEY(): nullopt takes a key without waiting (0 when none); 0 waits without limit; a
  // positive number waits at most that many seconds and gives 0 when none came. `eventMask`
  // (default: the current mask) filters what counts as a key. Hot keys run during the wait
  // and the wait goes on. Headless, when the input has run out, a wait without limit ends
  // the run: a message on standard error, then rt::quit(1) (shutdown runs).
  int inkey(std::optional<double> seconds = std::nullopt, std::optional<int> eventMask = std::nullopt);
  // Waits for a key without limit (inkey(0)).
  int waitKey() { return inkey(0.0); }
  int lastKey() const { return lastKey_; }
  // MROW()/MCOL(): where the last mouse event read from the device happened.
  int mouseRow() const;
  int mouseCol() const;
  void setLastKey(int key) { lastKey_ = key; }
  // NEXTKEY(): the key the next inkey() would give, left in the queue; 0 when none. Hot keys
  // are not run by a peek.
  int nextKey();
  // HB_KEYPUT: adds a key at the end of the queue. KEYBOARD: clears the queue, then queues
  // each byte of the text as its key.
  void pushKey(int key);
  void keyboard(std::string_view text);
  // CLEAR TYPEAHEAD: empties the queue and drops input already waiting.
  void clearKeys();
  // SET EVENTMASK: which events a wait returns (mask::kKeyboard by default). Returns the
  // previous mask.
  int setEventMask(int mask);
  int eventMask() const;

  // ---- Hot keys (SetKey) ----------------------------------------------------------------
  // Binds `key` to an action (a block value, a routine name text, or nil to unbind); returns
  // the previous binding (nil when none). A text naming a routine that is not linked binds
  // nothing (the key keeps its binding). While a key's action runs, that key is taken as an
  // ordinary key, so an action never calls itself.
  KeyAction setKey(int key, KeyAction action);
  KeyAction getKey(int key) const;
  // Binds a C++ callable (wrapped as a block value); returns the previous binding.
  KeyAction bindKey(int key, std::function<void(int key)> action);

  // ---- Alert box, sounds, title ---------------------------------------------------------
  // The alert box: message lines split at ";" (and at line ends; long lines wrapped), buttons
  // in a row (one "Ok" when none are given), centred on the screen, drawn in `colour` (its
  // own "W+/R,W+/B" when empty; the second pair marks the current button). Left/Right (and
  // Tab/Shift+Tab, Home/End) move, Enter chooses, a button's first letter chooses it, Esc
  // gives 0, and with `timeoutSeconds` > 0 no choice within that time gives 0. It restores what it
  // covered and the cursor shape. Returns the 1-based button number or 0.
  int alert(std::string_view message, const std::vector<std::string>& buttons = {},
            std::string_view colour = "", double timeoutSeconds = 0);
  void bell();
  void tone(double frequencyHz, double seconds);
  void setTitle(std::string_view title);
  // Clipboard text (code page 850): kept in the process, and handed to the device (the
  // terminal's clipboard sequence) when set.
  void setClipboard(std::string_view text);
  std::string clipboard() const;
  std::string title() const { return title_; }

  // ---- Handing the console over ---------------------------------------------------------
  // suspend() shows the last changes and gives the terminal to a program run in the
  // foreground; resume() takes it back and shows the whole grid again (the program may have
  // written over it or resized the window). Nested pairs count.
  void suspend();
  void resume();

  // ---- The quit report ------------------------------------------------------------------
  // Hands the error handler's report (code page 850, CR LF lines) to a backend that writes it
  // to standard error once the terminal is restored; the report is then also shown on the
  // grid as console lines, for the user to read while the run waits for its last key. False
  // when the backend does not keep it (headless): the caller writes it to standard error now.
  bool keepErrorReport(std::string_view text);

  // ---- Shutdown -------------------------------------------------------------------------
  // Shows the last changes, closes the printer target and extra file and releases the
  // terminal. Safe to call twice.
  void close();

 private:
  struct Impl;
  void markRow(int row);
  void maybeRefresh();
  void drawText(int row, int col, std::string_view text, Attr attr);
  void consoleOut(std::string_view text, bool newLine);
  void consoleToScreen(std::string_view text, bool newLine);
  int takeKey(std::optional<std::int64_t> deadline, int mask, bool runHotKeys);
  bool readInput(int timeoutMs);
  void runHotKey(int key, const KeyAction& action);
  [[noreturn]] void endOfInput();
  void resetState();
  rt::Status closePrinterTarget();
  bool keyWanted(int key, int mask) const;
  std::optional<int> nextReady(int mask, bool runHotKeys);
  void pullDecoded();
  int doubleClick(int key);

  std::unique_ptr<Backend> backend_;
  std::vector<Cell> cells_;
  std::vector<bool> dirty_;
  ColourSet colours_;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  CursorShape cursor_ = CursorShape::Normal;
  int drawDepth_ = 0;
  std::int64_t lastPresent_ = -1'000'000;
  bool anyDirty_ = false;
  int lastKey_ = 0;
  int printRow_ = 0;
  int printCol_ = 0;
  std::string title_;
  std::unique_ptr<Impl> impl_;
};

// The one screen of the process. The first call chooses the backend (makeDefaultBackend()).
Screen& screen();
// Makes the process's screen use `backend` (creating the screen without ever starting the
// default backend): tests install a MemoryBackend this way before anything draws.
Screen& useScreenBackend(std::unique_ptr<Backend> backend);
// True once screen() has been created (shutdown closes it only then).
bool screenStarted();

// RAII batch: DispBegin() now, DispEnd() at the end of the scope.
class DrawBatch {
 public:
  explicit DrawBatch(Screen& s) : s_(s) { s_.beginDraw(); }
  ~DrawBatch() { s_.endDraw(); }
  DrawBatch(const DrawBatch&) = delete;
  DrawBatch& operator=(const DrawBatch&) = delete;

 private:
  Screen& s_;
};

}  // namespace scr
