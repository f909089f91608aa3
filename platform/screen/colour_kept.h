// Puts the screen's colour string back at the end of the scope, whatever ended it (a return,
// an error raised by the code between): dialogs draw in their own colours and leave the
// caller's as they found them.
#pragma once

#include <string>

#include "platform/screen/screen.h"

namespace scr {

class ColourKept {
 public:
  ColourKept() : saved_(screen().colour()) {}
  ~ColourKept() { screen().setColour(saved_); }
  ColourKept(const ColourKept&) = delete;
  ColourKept& operator=(const ColourKept&) = delete;

 private:
  std::string saved_;
};

}  // namespace scr
