// Hot keys of dialogs: binding one key (HOTKEY), saving and clearing all of them around a
// dialog (SETKEYS), and the lookup key of an input field (ATIVACONS, DESATCONS): while the
// cursor is in the field, the key runs the host's lookup routine.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace menus {

// HOTKEY: a block is bound as it is, a routine name as a call of that routine by name (bound
// only when the routine is linked); nil removes the binding. The message, when given, goes to
// the information line. True.
bool bindHotKey(int key, const rt::Value& action, const std::optional<std::string>& message = std::nullopt);

// SETKEYS: the list of {key, action} of every key from -50 to 385 that has a binding. The
// bindings are cleared when `clear`, except those of F1 to F12 unless `allKeys`; then every
// {key, action} of `restore` is bound.
rt::Value saveHotKeys(const rt::Value& restore = {}, bool clear = true, bool allKeys = false);

struct LookupKeyRequest {
  std::string message;
  int area = 0;
  bool search = true;
  int state = 1;
  int key = 9;
  std::string routine = "ConsTab";
  std::string table;   // opened when no work area is given
  std::string index;
  int mode = 0;
};
// ATIVACONS. True.
bool lookupKeyOn(const LookupKeyRequest& request);
// DESATCONS. True.
bool lookupKeyOff(const std::string& message, int key = 9, const std::string& alias = "", int area = 0);

}  // namespace menus
