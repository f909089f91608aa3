// The console keyboard: the key queue, waits with time-out, hot keys, the event mask and the
// keyboard state (keyboard_state.h).
//
// Keys pushed by routines (KEYBOARD, HB_KEYPUT) are read before keys typed on the device.
// Every wait runs the action bound to a hot key when that key arrives and goes on waiting.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/screen/form.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/screen_impl.h"

namespace scr {

namespace {

// The longest time between the two presses of a double click.
constexpr std::int64_t kDoubleClickMs = 500;

// How long a lone ESC (or a cut sequence) may wait for the rest of a key sequence.
constexpr int kSequenceGraceMs = 30;

int maskBitOf(int key) {
  switch (key) {
    case key::kMouseMove: return mask::kMouseMove;
    case key::kLeftDown: case key::kLeftDoubleClick: return mask::kLeftDown;
    case key::kLeftUp: return mask::kLeftUp;
    case key::kRightDown: case key::kRightDoubleClick: return mask::kRightDown;
    case key::kRightUp: return mask::kRightUp;
    case key::kWheelForward: case key::kWheelBackward: return mask::kWheel;
    default: return mask::kKeyboard;
  }
}

}  // namespace

static bool isMouseKey(int k) { return k >= key::kMouseMove && k <= key::kWheelBackward; }

bool Screen::keyWanted(int key, int mask) const { return (maskBitOf(key) & mask) != 0; }

int Screen::eventMask() const {
  return static_cast<int>(rt::settings().get(rt::SetId::EventMask).intOr(mask::kKeyboard));
}

int Screen::setEventMask(int mask) {
  int previous = eventMask();
  rt::settings().set(rt::SetId::EventMask, rt::Value(mask));
  return previous;
}

int Screen::mouseRow() const { return impl_->mouseRow; }
int Screen::mouseCol() const { return impl_->mouseCol; }

// Moves the keys the decoder completed to the typed queue, with the places of mouse events.
void Screen::pullDecoded() {
  while (auto k = impl_->decoder.next()) {
    impl_->typed.push_back(*k);
    impl_->typedModifiers.push_back(impl_->decoder.lastModifiers());
    if (isMouseKey(*k)) impl_->typedMouse.push_back(impl_->decoder.takeMousePosition());
  }
}

// A left press taken from the device: a second one on the same cell soon after the first
// is a double click.
int Screen::doubleClick(int k) {
  if (k != key::kLeftDown) return k;
  std::int64_t now = backend_->nowMs();
  if (now - impl_->lastLeftDownMs <= kDoubleClickMs && impl_->mouseRow == impl_->lastLeftRow &&
      impl_->mouseCol == impl_->lastLeftCol) {
    impl_->lastLeftDownMs = -1'000'000;
    return key::kLeftDoubleClick;
  }
  impl_->lastLeftDownMs = now;
  impl_->lastLeftRow = impl_->mouseRow, impl_->lastLeftCol = impl_->mouseCol;
  return k;
}

void Screen::pushKey(int key) { impl_->pushed.push_back(key); }

namespace {
struct KeyboardState {
  int lastModifiers = 0;
  std::optional<int> override;
  LockKeySource locks;
};
KeyboardState& keyboardStateSlot() {
  static KeyboardState state;
  return state;
}
}  // namespace

int keyboardState() {
  KeyboardState& k = keyboardStateSlot();
  if (k.override) return *k.override;
  int state = k.lastModifiers & kbstate::kModifiers;
  if (k.locks)
    if (std::optional<int> on = k.locks()) state |= *on & kbstate::kLocks;
  if (rt::settings().get(rt::SetId::Insert).logicalOr(false)) state |= kbstate::kInsert;
  return state;
}

void setKeyboardState(std::optional<int> state) { keyboardStateSlot().override = state; }
void setLockKeySource(LockKeySource source) { keyboardStateSlot().locks = std::move(source); }
void setLastKeyModifiers(int modifiers) { keyboardStateSlot().lastModifiers = modifiers; }

void Screen::setClipboard(std::string_view text) {
  impl_->clipboard = std::string(text);
  backend_->clipboard(text);
}

std::string Screen::clipboard() const { return impl_->clipboard; }

void Screen::keyboard(std::string_view text) {
  impl_->pushed.clear();
  for (char c : text) impl_->pushed.push_back(static_cast<unsigned char>(c));
}

void Screen::clearKeys() {
  impl_->pushed.clear();
  if (backend_->keepsTypeAhead()) return;
  impl_->typed.clear();
  impl_->typedModifiers.clear();
  impl_->typedMouse.clear();
  impl_->decoder.clear();
  std::string drop;
  while (backend_->read(drop, 0) == ReadOutcome::Bytes) drop.clear();
}

KeyAction Screen::setKey(int key, KeyAction action) {
  KeyAction previous = getKey(key);
  // A routine named by text is bound only when it is linked: pressing the key must never end
  // the run with an undefined routine. The key keeps what it had.
  if (action.isText() && !rt::registry().has(action.text())) return previous;
  if (action.isNil()) impl_->hotKeys.erase(key);
  else impl_->hotKeys[key] = std::move(action);
  return previous;
}

KeyAction Screen::getKey(int key) const {
  auto it = impl_->hotKeys.find(key);
  return it == impl_->hotKeys.end() ? KeyAction() : it->second;
}

KeyAction Screen::bindKey(int key, std::function<void(int)> action) {
  return setKey(key, rt::Value::block("{|| hot key}", [key, action](std::span<rt::Value>) {
                  action(key);
                  return rt::Value();
                }));
}

void Screen::runHotKey(int key, const KeyAction& action) {
  impl_->runningHotKeys.insert(key);
  struct Done {
    Screen::Impl* impl;
    int key;
    ~Done() { impl->runningHotKeys.erase(key); }
  } done{impl_.get(), key};
  // The action receives what the original passes: the waiting routine's name and line, and
  // the name of the active input field's variable ("" outside a form).
  std::vector<rt::Value> args{rt::Value(rt::procName(0)), rt::Value(rt::procLine(0)), rt::Value(activeVariableName())};
  if (action.isBlock()) {
    if (action.blockRef()->body) action.blockRef()->body(args);
  } else if (action.isText()) {
    rt::registry().call(action.text(), args);
  }
}

std::optional<int> Screen::nextReady(int mask, bool runHotKeys) {
  for (;;) {
    while (int signal = backend_->takeSignalKey()) {
      impl_->typed.push_back(signal);
      impl_->typedModifiers.push_back(0);
    }
    pullDecoded();
    bool fromPushed = !impl_->pushed.empty();
    std::deque<int>& from = fromPushed ? impl_->pushed : impl_->typed;
    if (from.empty()) return std::nullopt;
    int k = from.front();
    from.pop_front();
    if (!fromPushed) {
      setLastKeyModifiers(impl_->typedModifiers.front());
      impl_->typedModifiers.pop_front();
    }
    if (!fromPushed && isMouseKey(k) && !impl_->typedMouse.empty()) {
      std::tie(impl_->mouseRow, impl_->mouseCol) = impl_->typedMouse.front();
      impl_->typedMouse.pop_front();
    }
    if (!keyWanted(k, mask)) continue;
    if (!fromPushed) k = doubleClick(k);
    if (runHotKeys) {
      auto it = impl_->hotKeys.find(k);
      if (it != impl_->hotKeys.end() && !impl_->runningHotKeys.contains(k)) {
        KeyAction action = it->second;  // the action may rebind its own key
        runHotKey(k, action);
        continue;
      }
    }
    return k;
  }
}

int Screen::takeKey(std::optional<std::int64_t> deadline, int mask, bool runHotKeys) {
  refresh();
  std::string bytes;
  for (;;) {
    if (auto k = nextReady(mask, runHotKeys)) return *k;
    std::int64_t now = backend_->nowMs();
    int timeout = -1;
    if (deadline) timeout = static_cast<int>(std::clamp<std::int64_t>(*deadline - now, 0, 1'000'000'000));
    bool partial = impl_->decoder.hasPartial();
    if (partial) timeout = timeout < 0 ? kSequenceGraceMs : std::min(timeout, kSequenceGraceMs);
    bytes.clear();
    ReadOutcome outcome = backend_->read(bytes, timeout);
    if (outcome == ReadOutcome::Bytes) {
      impl_->decoder.feed(bytes);
      continue;
    }
    if (partial) {
      impl_->decoder.flush();
      continue;
    }
    if (outcome == ReadOutcome::EndOfInput) {
      if (!deadline) endOfInput();
      return 0;  // closed input and a time-out: nothing more will come
    }
    if (deadline && backend_->nowMs() >= *deadline) return 0;
  }
}

int Screen::inkey(std::optional<double> seconds, std::optional<int> eventMaskArg) {
  int m = eventMaskArg ? *eventMaskArg : eventMask();
  std::optional<std::int64_t> deadline;
  if (!seconds) deadline = backend_->nowMs();
  else if (*seconds > 0) deadline = backend_->nowMs() + static_cast<std::int64_t>(std::llround(*seconds * 1000));
  int k = takeKey(deadline, m, true);
  if (k != 0) lastKey_ = k;
  return k;
}

int Screen::nextKey() {
  // Looks at what the device has without waiting; hot keys are not run by a peek.
  std::string bytes;
  if (backend_->read(bytes, 0) == ReadOutcome::Bytes) impl_->decoder.feed(bytes);
  pullDecoded();
  int m = eventMask();
  for (auto* q : {&impl_->pushed, &impl_->typed}) {
    while (!q->empty() && !keyWanted(q->front(), m)) {
      if (q == &impl_->typed && isMouseKey(q->front()) && !impl_->typedMouse.empty()) impl_->typedMouse.pop_front();
      if (q == &impl_->typed) impl_->typedModifiers.pop_front();
      q->pop_front();
    }
    if (!q->empty()) return q->front();
  }
  return 0;
}

void Screen::endOfInput() {
  std::string message = "Fim da entrada: o programa esperava uma tecla e a entrada padrão terminou."_cp850;
  if (!impl_->waitingFor.empty()) message += " (" + impl_->waitingFor + ")";
  backend_->notice(message);
  backend_->close();
  rt::quit(1);
}

}  // namespace scr
