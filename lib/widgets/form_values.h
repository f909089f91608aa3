// What the widgets need of the form they serve: the named values of the innermost form being
// read (the run-time variables when no form is read), its active field, and a way to keep the
// program's hot keys quiet while a widget waits when the host asks for it (NOSETKEY).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace widgets {

// The value table of the innermost form being read, else the run-time variables.
scr::FormVariables& formValues();
// A named value exists when the table gives anything but nil for it.
bool formValueExists(std::string_view name);
// The active field of the innermost read; nullptr when none.
scr::Field* activeField();

// While alive, every hot-key binding is lifted when the form value NOSETKEY exists (the host
// wants the widget's waits to ignore hot keys); the bindings come back at the end.
class HotKeysQuiet {
 public:
  HotKeysQuiet();
  ~HotKeysQuiet();
  HotKeysQuiet(const HotKeysQuiet&) = delete;
  HotKeysQuiet& operator=(const HotKeysQuiet&) = delete;

 private:
  std::vector<std::pair<int, scr::KeyAction>> saved_;
};

// Lifts one key's binding for the scope (LIST_BOX and CHECK_BOX2 free the Tab key).
class KeyUnbound {
 public:
  explicit KeyUnbound(int key) : key_(key), saved_(scr::screen().setKey(key, rt::Value())) {}
  ~KeyUnbound() { scr::screen().setKey(key_, saved_); }
  KeyUnbound(const KeyUnbound&) = delete;
  KeyUnbound& operator=(const KeyUnbound&) = delete;

 private:
  int key_;
  scr::KeyAction saved_;
};

// Sets the event mask for the scope.
class EventMaskScope {
 public:
  explicit EventMaskScope(int mask) : saved_(scr::screen().setEventMask(mask)) {}
  ~EventMaskScope() { scr::screen().setEventMask(saved_); }
  EventMaskScope(const EventMaskScope&) = delete;
  EventMaskScope& operator=(const EventMaskScope&) = delete;

 private:
  int saved_;
};

// The key codes that may carry a hot-key binding (function keys to the mouse events).
inline constexpr int kFirstBindableKey = -50;
inline constexpr int kLastBindableKey = 1015;

// A colour entry of the scheme when it is set (a non-blank text), else `fallback`.
std::string schemeColourOr(std::string_view name, std::string_view fallback);

}  // namespace widgets
