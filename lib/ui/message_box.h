// The dialog primitives every window of the system is built from (module DUZAZERO): framed
// windows with title and drop shadow (DESJAN, BOXSHADOW), whole-screen save and restore (GT,
// RT), the alert box with a remembered choice (MSGALERTA), the please-wait box opened and closed
// in pairs (MSG_BOX), the two bottom-line messages (MSGEXP, MSGOPC), the progress bar (PROGBAR)
// and the mouse hit tests (MOUSEAREA, CLICKAREA).
//
// All drawing goes through scr::screen(). Rows and columns count from 0; on the 25x80 screen the
// last row is 24 and the last column 79. Colours are colour strings ("N/W,W+/N"); an empty colour
// string means "not given" and picks the routine's fallback:
//
//   MSG_BOX  frame, fill, text    given colour's first pair; else CCORJAN; else the current
//                                 standard colour with foreground and background swapped
//   DESJAN   frame, fill, title   given; else with LCONFCOR true CCORMENU (menu windows) or
//                                 CCORJAN; else "N/W"          flat title bar: CCORALERT
//   MSGEXP   line                 CCORAVISO when LCONFCOR is true, else "N/BG"
//   MSGOPC   line                 the current colour when LCONFCOR is true, else "N/W"
//   PROGBAR  track, edge texts    CCORJAN, else "N/W"          filled part: CCORBARRA, else "W/N"
//
// The colour scheme entries and the flags LCONFCOR, NEWWINDOW, LROLAGEM are run-time variables
// (rt::variables()); an entry counts only when it exists with the expected kind.
//
// Each routine restores the colour and cursor shape it changes. The routines are also
// registered by their names (MSG_BOX, MSGALERTA, ...) in rt::registry().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace ui {

// ---- MSGALERTA ---------------------------------------------------------------------------

struct AlertRequest {
  std::vector<std::string> buttons;     // empty: one button "Ok"
  std::string colour;                   // "" = the alert box's own colour
  double timeoutSeconds = 0;            // 0 = wait without limit
  bool rememberChoice = false;          // keep the choice in COOKIE1.SYS per user and caller
  bool beep = false;                    // terminal bell; a failure is ignored
  bool flash = false;                   // flash the window caption; ignored where impossible
  // The routine name the remembered choice is keyed by (after the user name). Empty: the
  // routine of the innermost call frame outside this module (RT_FRAME of the caller).
  std::string caller;
};

// MSGALERTA: shows the message (any value; a list gives one line per element; ";" starts a new
// line) with the buttons and returns the 1-based button chosen, 0 for Esc or time-out.
int alertBox(const rt::Value& message, const AlertRequest& request = {});
// The same with only buttons: alertBox("Atenção !;Cancela ?", {"Sim", "Não"}).
int alertBox(const rt::Value& message, const std::vector<std::string>& buttons);

// ---- MSG_BOX -------------------------------------------------------------------------------

// A MSG_BOX token: a whole number 1..999999 that stays valid until the end of the run.
using BoxToken = long long;

struct MessageBoxRequest {
  std::string colour;                   // "" = fallback (see the table above)
  std::optional<int> top;               // none = centred vertically
  std::optional<double> waitSeconds;    // none = no wait; 0 = wait for a key; n = pause n s
  std::string title;                    // "" = no title
  std::optional<bool> shadow;           // none = as DESJAN (shadow unless NEWWINDOW)
};

// MSG_BOX with a message: draws the centred box and returns its token. The screen under the
// box (shadow included) is saved in the open-box registry until closeMessageBox(token).
BoxToken openMessageBox(const rt::Value& message, const MessageBoxRequest& request = {});
// MSG_BOX with a token: restores what the box covered when it was opened. Closing the same
// token twice restores the same cells twice; returns false for a number that was never a token.
bool closeMessageBox(BoxToken token);
// The routine as the system calls it: first argument absent -> nil, nothing changes; a number
// that is a token -> the box is closed, nil; anything else (a number never given as a token
// included) -> shown in a box, the token (or that number) returned.
rt::Value messageBoxRoutine(const rt::Value& messageOrToken, const MessageBoxRequest& request = {});

// ---- MSGEXP and MSGOPC -------------------------------------------------------------------

// MSGEXP: writes the text on `row` (default last row) padded to `width` (default last column
// minus 21): fillSide "L" ends the text at the right, "R" starts it at column 0, anything else
// centres it. slideIn slides it in from the left edge when the computer has no network name.
bool messageLine(const std::string& text, std::optional<int> row = std::nullopt,
                 std::optional<int> width = std::nullopt, const std::string& fillSide = "R",
                 char fill = ' ', bool slideIn = false);

// MSGOPC: shows the prompt on `row` (default last row) with a short 500 Hz beep, waits for a
// keyboard key and returns its code; restores the line afterwards when `restore`.
int promptKey(const std::string& text, std::optional<int> row = std::nullopt, bool beep = true,
              std::optional<int> width = std::nullopt, bool restore = true);

// ---- DESJAN and BOXSHADOW ----------------------------------------------------------------

// Title style: below 20 the title goes on the top edge, 20 or more on the bottom edge; the last
// decimal digit aligns it: 1 left (left + 2), 3 right (two frame cells before the corner),
// anything else centred. In use: 11, 12, 13, 21, 22, 23.
inline constexpr int kTitleTopLeft = 11;
inline constexpr int kTitleTopCentre = 12;
inline constexpr int kTitleTopRight = 13;
inline constexpr int kTitleBottomLeft = 21;
inline constexpr int kTitleBottomCentre = 22;
inline constexpr int kTitleBottomRight = 23;

struct WindowRequest {
  bool menuWindow = false;
  std::optional<std::string> title;     // none = no title
  int titleStyle = kTitleTopRight;
  std::string colour;                   // "" = fallback
  std::optional<bool> shadow;           // none = shadow unless the window is flat (NEWWINDOW)
};

// DESJAN: a framed window "┌─┐│┘─└│" with blank fill (or a flat one when NEWWINDOW is true).
bool drawWindow(int top, int left, int bottom, int right, const WindowRequest& request = {});

// BOXSHADOW: gives the cells one row below and one column right of the box attribute 8,
// keeping their characters; a box touching the last row or column darkens its own edge there.
void drawShadow(int top, int left, int bottom, int right);

// ---- GT and RT -----------------------------------------------------------------------------

// GT: the whole screen saved as a value (characters and attributes) for RT.
rt::Value saveWholeScreen();
// RT: writes a value saved by GT back over the whole screen.
void restoreWholeScreen(const rt::Value& image);

// Optional mouse-pointer facility of a host program: GT hides the pointer while reading the
// screen. ampliar registers none.
struct MousePointerFacility {
  bool (*isShown)() = nullptr;
  void (*hide)() = nullptr;
  void (*show)() = nullptr;
};
void setMousePointerFacility(const MousePointerFacility& facility);

// ---- PROGBAR ---------------------------------------------------------------------------

struct ProgressRequest {
  std::optional<long long> current;     // none = position of the current work area's record
  std::optional<long long> total;       // none = record count of the current work area
  std::optional<std::string> message;   // none = remaining time, else "Processando, Aguarde..."
  std::optional<int> row;               // none = last row / 2 - 3 (9)
  int column = 19;
  bool cancellable = false;             // Esc asks "Atenção !;Cancela o procedimento ?" (the
                                        // keys are read at the first step, when the bar is
                                        // drawn, and otherwise every 100 ms)
  std::optional<double> startSeconds;   // seconds since midnight; adds "Tempo restante: ..."
};

// PROGBAR: draws the 40-cell bar only when something visible changes (p < 2, p >= 99, p whole
// or p ending in .5). Returns true to go on, false once the user has cancelled.
bool progressBar(const ProgressRequest& request);

// Optional window-drawing facility of a host program: PROGBAR then draws its variant (a window
// from (row - 1, column - 1) to (row + 2, column + 42) drawn by the host, coloured blanks for
// the bar). ampliar registers none; an empty function removes it.
using HostWindowDrawer = std::function<void(int top, int left, int bottom, int right)>;
void setProgressWindowFacility(HostWindowDrawer drawer);

// Percentage as PROGBAR computes it: current / total * 100 to 2 decimals, 0 for a total of 0.
double progressPercent(long long current, long long total);
// Whether PROGBAR draws at that percentage.
bool progressDraws(double percent);

// ---- MOUSEAREA and CLICKAREA ---------------------------------------------------------------

// MOUSEAREA: the mouse is at rows top..bottom-1 and columns left+1..right-1. The mouse
// position comes from the routines MROW and MCOL when they are registered; without them there
// is no mouse and the answer is false.
bool mouseInArea(int top, int left, int bottom, int right);
// The same test for a given mouse position.
bool pointInArea(int mouseRow, int mouseCol, int top, int left, int bottom, int right);
// CLICKAREA: the last key was a left-button press (1002) and MOUSEAREA holds.
bool clickedInArea(int top, int left, int bottom, int right);

}  // namespace ui
