// The colour scheme entries and presentation flags the dialogs read (run-time variables
// CCORJAN, CCORMENU, CCORAVISO, CCORALERT, CCORSAY, CCORBARRA, LCONFCOR, NEWWINDOW, LROLAGEM).
// Private to lib/ui.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/screen.h"

namespace ui::detail {

// A colour entry when it is set: a run-time variable of text kind that is not blank.
std::optional<std::string> schemeColour(std::string_view name);
// LCONFCOR; created as false when it does not exist as a logical.
bool colourSchemeOn();
// A presentation flag (NEWWINDOW, LROLAGEM): true only when it exists as a logical true.
bool flagOn(std::string_view name);
// The texts of messages: X_TO_C with the given separator between list elements.
std::string messageText(const rt::Value& message, std::string_view separator);
// The computer's network name as NOMEREDE gives it ("" on a station without network name).
std::string networkName();


// Sets the cursor shape and puts the previous one back at the end of the scope.
class CursorGuard {
 public:
  explicit CursorGuard(scr::CursorShape shape) : saved_(scr::screen().setCursor(shape)) {}
  ~CursorGuard() { scr::screen().setCursor(saved_); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

 private:
  scr::CursorShape saved_;
};

// Directs output to the screen; the previous device (and cursor position) come back at the end.
class ScreenDeviceGuard {
 public:
  ScreenDeviceGuard()
      : device_(scr::screen().setDevice("SCREEN")), row_(scr::screen().row()), col_(scr::screen().col()) {}
  ~ScreenDeviceGuard() {
    scr::screen().setPos(row_, col_);
    scr::screen().setDevice(device_);
  }
  ScreenDeviceGuard(const ScreenDeviceGuard&) = delete;
  ScreenDeviceGuard& operator=(const ScreenDeviceGuard&) = delete;

 private:
  std::string device_;
  int row_;
  int col_;
};

}  // namespace ui::detail
