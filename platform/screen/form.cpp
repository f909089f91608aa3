#include "platform/screen/form.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/runtime/hooks.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace scr {

namespace {

class RuntimeVariables : public FormVariables {
 public:
  rt::Value get(std::string_view name) const override { return rt::variables().get(name); }
  void set(std::string_view name, rt::Value value) override { rt::variables().set(name, std::move(value)); }
};

// The forms being read, innermost last.
std::vector<Form*>& readingForms() {
  static std::vector<Form*> forms;
  return forms;
}

struct Reading {
  explicit Reading(Form* f) { readingForms().push_back(f); }
  ~Reading() { readingForms().pop_back(); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

bool truthy(const rt::Value& v) { return !v.isLogical() || v.logical(); }

bool setting(rt::SetId id, bool dflt) { return rt::settings().get(id).logicalOr(dflt); }

// The attributes of a field: unselected and selected.
std::pair<Attr, Attr> fieldAttrs(const Field& f) {
  const ColourSet& current = screen().colours();
  if (f.colour.empty()) return {current.unselected, current.enhanced};
  ColourSet base;
  base.standard = current.unselected;
  base.enhanced = current.enhanced;
  ColourSet c = parseColours(f.colour, base);
  return {c.standard, c.enhanced};
}

// Ctrl+W as the console gives it (Ctrl+End) and as the extended keyboard gives it.
constexpr int kCtrlWExtended = 535;
constexpr int kCtrlY = 25;
constexpr int kCtrlU = 21;

// READVAR(): the variable name of the active input field, upper case; "" outside a read.
const rt::RoutineRegistration kRegistration{
    {"READVAR", [](std::span<rt::Value>) { return rt::Value(rt::upper(activeVariableName())); }}};

}  // namespace

FormVariables& runtimeVariables() {
  static RuntimeVariables vars;
  return vars;
}

FieldCheck FieldCheck::expression(std::string text) {
  auto compiled = std::make_shared<std::optional<rt::CompiledExpression>>();
  FieldCheck check([compiled, text](Form&, Field&) {
    if (!*compiled) *compiled = rt::compileExpression(text);
    if (!**compiled) return true;  // a syntax error was reported by the handler
    return truthy((**compiled)());
  });
  check.text_ = std::move(text);
  return check;
}

FieldCheck FieldCheck::block(rt::Value block) {
  if (!block.isBlock()) return FieldCheck();
  return FieldCheck([block](Form&, Field&) {
    const auto& b = block.blockRef();
    if (!b->body) return true;
    return truthy(b->body({}));
  });
}

Form* activeForm() { return readingForms().empty() ? nullptr : readingForms().back(); }

std::string activeVariableName() {
  Form* f = activeForm();
  Field* field = f ? f->active() : nullptr;
  return field ? field->name : std::string();
}

Field& Form::add(Field field) {
  fields_.push_back(std::move(field));
  return fields_.back();
}

Field& Form::add(int row, int col, std::string name, std::string picture) {
  Field f;
  f.row = row;
  f.col = col;
  f.name = std::move(name);
  f.picture = std::move(picture);
  return add(std::move(f));
}

Field* Form::active() {
  if (active_ < 0 || active_ >= static_cast<int>(fields_.size())) return nullptr;
  return &fields_[static_cast<std::size_t>(active_)];
}

void Form::endRead() {
  ending_ = true;
  // Called from a hot key, inside the field's wait: a key code 0 ends that wait (it is not
  // taken as a key, and the last key stays what it was).
  if (waiting_) screen().pushKey(0);
}

void Form::display(Field& field) {
  auto [unselected, selected] = fieldAttrs(field);
  bool isActive = active() == &field;
  std::string text = isActive ? field.edit.shown(field.hidden)
                              : EditBuffer(vars_->get(field.name), field.picture).shown(field.hidden);
  screen().write(field.row, field.col, text, isActive ? selected : unselected);
  if (isActive) placeCursor(field);
}

void Form::displayAll() {
  DrawBatch batch(screen());
  for (auto& f : fields_) display(f);
}

void Form::placeCursor(Field& field) {
  // Typed past the last position: the cursor stands after the field.
  int after = field.edit.typedOut() ? 1 : 0;
  screen().setPos(field.row, field.col + field.edit.pos() - field.edit.scrollOffset() + after);
}

void Form::updateBuffer() {
  Field* f = active();
  if (!f) return;
  f->edit = EditBuffer(vars_->get(f->name), f->picture);
  display(*f);
}

// Finds the field to enter, running entry conditions: from `target` in `direction`; a move
// that runs off either end ends the read, or goes back to the field it came from when the
// edge does not end the read. -1 ends the read.
int Form::settle(int target, int direction, int from, Move move) {
  int n = static_cast<int>(fields_.size());
  bool exitAtEdge = setting(rt::SetId::Exit, false);
  int denials = 0;
  int enterKey = screen().lastKey();
  for (;;) {
    if (ending_) return -1;
    if (target < 0 || target >= n) {
      bool pastEnd = target >= n;
      if (from < 0 || exitAtEdge || (pastEnd && move == Move::Next)) return -1;
      target = from;
      direction = -direction;
      from = -1;
    }
    if (++denials > 2 * n + 2) return -1;
    Field& f = fields_[static_cast<std::size_t>(target)];
    f.enterKey = enterKey;
    if (!f.when) return target;
    active_ = target;  // the entry condition sees its field as the active one
    f.edit = EditBuffer(vars_->get(f.name), f.picture);
    f.changed = false;
    bool ok = f.when.run(*this, f);
    if (f.changed) updated_ = true;  // a widget run as the entry condition changed the value
    active_ = -1;
    if (ending_) return -1;
    if (ok) return target;
    target += direction;
  }
}

ReadResult Form::read(std::size_t first) {
  Screen& s = screen();
  Reading reading(this);
  CursorShape previousCursor = s.cursor();
  ending_ = false;
  updated_ = false;
  active_ = -1;
  ReadResult result;
  displayAll();
  int index = settle(static_cast<int>(first), +1, -1, Move::Down);
  while (index >= 0) {
    Move move = edit(index);
    int n = static_cast<int>(fields_.size());
    int next = -1;
    switch (move) {
      case Move::Next: next = settle(index + 1, +1, index, move); break;
      case Move::Down:
        next = index + 1 < n || setting(rt::SetId::Exit, false) ? settle(index + 1, +1, index, move) : index;
        break;
      case Move::Up:
        next = index > 0 || setting(rt::SetId::Exit, false) ? settle(index - 1, -1, index, move) : index;
        break;
      case Move::Top: next = settle(0, +1, index, Move::Down); break;
      case Move::Write:
      case Move::Escape:
      case Move::End: next = -1; break;
    }
    if (move == Move::Escape) result.escaped = true;
    if (ending_) next = -1;
    index = next;
  }
  active_ = -1;
  result.updated = updated_;
  result.exitKey = s.lastKey();
  s.setCursor(previousCursor);
  return result;
}

// Assigns a changed field and runs its validation; false keeps the cursor in the field.
bool Form::leave(Field& f, rt::Value& entryValue) {
  if (f.edit.changed()) {
    std::optional<rt::Value> v = f.edit.value();
    if (!v) {  // a date that does not exist
      screen().bell();
      return false;
    }
    vars_->set(f.name, *v);
    f.changed = true;
  }
  if (f.changed) updated_ = true;
  if (!f.valid.run(*this, f)) {
    if (ending_) return true;
    int at = f.edit.pos();  // the validation may have rewritten the value: show what it holds
    entryValue = vars_->get(f.name);
    f.edit = EditBuffer(entryValue, f.picture);
    f.edit.toPosition(at);
    display(f);
    return false;
  }
  return true;
}

Form::Move Form::edit(int index) {
  Screen& s = screen();
  Field& f = fields_[static_cast<std::size_t>(index)];
  active_ = index;
  rt::Value entryValue = vars_->get(f.name);
  const rt::Value original = entryValue;  // what Esc puts back
  f.edit = EditBuffer(entryValue, f.picture);
  f.changed = false;
  Move move = Move::End;
  for (;;) {
    bool insert = setting(rt::SetId::Insert, false);
    s.setCursor(insert ? CursorShape::Insert : CursorShape::Normal);
    display(f);
    waiting_ = true;
    int k = s.inkey(0.0);
    waiting_ = false;
    if (ending_) {
      leave(f, entryValue);
      move = Move::End;
      break;
    }
    // A hot key or a widget may have assigned the variable while the field was active.
    rt::Value now = vars_->get(f.name);
    if (!now.sameAs(entryValue)) {
      entryValue = now;
      f.edit = EditBuffer(now, f.picture);
      f.changed = true;
    }
    std::optional<Move> leaving;
    switch (k) {
      case key::kIns: rt::settings().set(rt::SetId::Insert, rt::Value(!insert)); break;
      case key::kHome: f.edit.home(); break;
      case key::kEnd: f.edit.end(); break;
      case key::kLeft: f.edit.left(); break;
      case key::kRight: f.edit.right(); break;
      case key::kBackspace: f.edit.backspace(); break;
      case key::kDel: f.edit.del(); break;
      case kCtrlY: f.edit.clearToEnd(); break;
      case kCtrlU: f.edit.undo(); break;
      case key::kEnter: leaving = Move::Next; break;
      case key::kDown:
      case key::kTab: leaving = Move::Down; break;
      case key::kUp:
      case key::kShiftTab: leaving = Move::Up; break;
      case key::kCtrlHome: leaving = Move::Top; break;
      case key::kPgUp:
      case key::kPgDn:
      case key::kCtrlEnd:
      case kCtrlWExtended: leaving = Move::Write; break;
      case key::kEsc:
        if (setting(rt::SetId::Escape, true)) leaving = Move::Escape;
        break;
      default:
        if (k >= 32 && k <= 255 && f.edit.type(static_cast<char>(k), insert) && f.edit.typedOut()) {
          if (setting(rt::SetId::Bell, false)) s.bell();
          if (!setting(rt::SetId::Confirm, false)) leaving = Move::Next;
        }
        break;
    }
    if (!leaving) continue;
    if (*leaving == Move::Escape) {
      // A value assigned while the cursor stayed (a refused validation) goes back too.
      if (!vars_->get(f.name).sameAs(original)) vars_->set(f.name, original);
      f.edit = EditBuffer(original, f.picture);
      move = Move::Escape;
      break;
    }
    display(f);  // the cursor where the validation sees it (after the field when typed out)
    if (leave(f, entryValue)) {
      move = ending_ ? Move::End : *leaving;
      break;
    }
  }
  active_ = -1;
  display(f);
  return move;
}

}  // namespace scr
