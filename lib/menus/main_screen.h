// The main screen of the system's programs (MENUPRINC, or VLMENUPRINC on hosts with a
// desktop-drawing facility): title row, menu row, the background, the maker's mark on the
// last row, the about box, and the main screen's hot keys.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace menus {

struct MainScreenRequest {
  std::optional<std::string> title;  // none: the stored CTIT_SIST
  std::string menuLine;
  bool aboutBox = true;
  rt::Value extraDrawing;            // a block run inside the about box; nil = none
};

// MENUPRINC.
void paintMainScreen(const MainScreenRequest& request);

// The maker's mark of the last row: 21 columns, "│ " + short name + " Informática".
std::string makerMark();

// A host's desktop-drawing facility for VLMENUPRINC. Without one, the desktop is this
// library's own background and the boxes are its windows.
struct DesktopFacility {
  std::function<void(const std::string& title, const std::string& colour)> drawDesktop;
  std::function<void(int top, int left, int bottom, int right, int style)> drawBox;
};
void setDesktopFacility(DesktopFacility facility);

// VLMENUPRINC.
void paintDesktopScreen(const std::string& title, const std::string& subtitle, const std::string& colour);

}  // namespace menus
