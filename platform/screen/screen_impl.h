// The private state of the screen shared by screen.cpp, devices.cpp, keyboard.cpp and alert.cpp.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>

#include "platform/os/console_io.h"
#include "platform/os/output_file.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/screen.h"

namespace scr {

struct Screen::Impl {
  // Keyboard: keys pushed by routines come first, then keys decoded from the device.
  KeyDecoder decoder;
  std::deque<int> pushed;
  std::deque<int> typed;
  std::deque<int> typedModifiers;  // the modifiers reported with each key of `typed`
  // The (row, column) of every mouse event in `typed`, in order, and of the last one taken.
  std::deque<std::pair<int, int>> typedMouse;
  int mouseRow = 0, mouseCol = 0;
  // The last left press read from the device, to tell a double click.
  std::int64_t lastLeftDownMs = -1'000'000;
  int lastLeftRow = -1, lastLeftCol = -1;
  std::map<int, KeyAction> hotKeys;
  std::set<int> runningHotKeys;
  std::string clipboard;
  // What the program waits for, told on standard error when headless input runs out.
  std::string waitingFor;

  // Printer channel: a file, or a port whose bytes go to the spooler when the job closes.
  os::OutputFile printFile;
  bool printIsPort = false;
  std::string printName;
  std::string spool;
  os::OutputFile extraFile;

  bool closed = false;
  int suspended = 0;  // nested suspend() calls not yet resumed
  // Changes since the clock was last looked at for a refresh (0: none since the refresh).
  int changesUnchecked = 0;
  // The last colour string written with and its attribute.
  std::string lastColourText = "\x01";
  Attr lastColourBase = 0;
  Attr lastColourAttr = kDefaultAttr;
  // Every change of a cell moves this on; a text drawn where it already stands, with nothing
  // changed since, is then known to change nothing (progress lines draw one text per record).
  std::uint64_t cellsVersion = 0;
  struct LastText {
    int row = -1, col = 0;
    Attr attr = 0;
    std::uint64_t version = 0;
    std::string text;
  } lastText;
  // The cursor as the backend last showed it (-1: never shown).
  int shownRow = -1, shownCol = -1;
  CursorShape shownShape = CursorShape::Normal;
};

}  // namespace scr
