// Hands the terminal to a program run in the foreground for the length of a scope: the screen
// is suspended (when there is one) and resumed, redrawn, when the scope ends.
#pragma once

#include "platform/screen/screen.h"

namespace scr {

class ScreenHandedOver {
 public:
  ScreenHandedOver() : active_(screenStarted()) {
    if (active_) screen().suspend();
  }
  ~ScreenHandedOver() {
    if (active_) screen().resume();
  }
  ScreenHandedOver(const ScreenHandedOver&) = delete;
  ScreenHandedOver& operator=(const ScreenHandedOver&) = delete;

 private:
  bool active_;
};

}  // namespace scr
