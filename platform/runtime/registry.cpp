/*
 * Keeps routines in a vector sorted by upper-case name and looks them up by binary search. Every
 * change bumps a version counter. A call by name raises an undefined-routine error to the handler
 * when the name is missing. The file also holds the pointer to the current call's by-reference
 * marks, which ReferenceMarks sets and restores in stack order and argumentByReference reads.
 */
#include "platform/runtime/registry.h"

#include <algorithm>
#include <cctype>

#include "platform/runtime/error.h"
#include "platform/runtime/reference_marks.h"

namespace rt {

namespace {
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
// Null means no marks are active, so argumentByReference answers false for every index.
const std::vector<bool>* g_referenceMarks = nullptr;

}  // namespace

bool argumentByReference(std::size_t i) {
  // An index past the marks reads as false, so marks shorter than the argument list need no
  // padding.
  return g_referenceMarks && i < g_referenceMarks->size() && (*g_referenceMarks)[i];
}

// Saves the outer marks, so nested calls restore them in reverse order as each guard is destroyed.
ReferenceMarks::ReferenceMarks(const std::vector<bool>* marks) : previous_(g_referenceMarks) {
  g_referenceMarks = marks;
}

ReferenceMarks::~ReferenceMarks() { g_referenceMarks = previous_; }

void Registry::add(std::string_view name, Routine routine) {
  std::string key = upper(name);
  // The version changes even when an existing entry is only replaced.
  ++version_;
  // Inserting at the lower bound keeps sorted_ ordered; for example, "TESTDOBRO" lands before
  // "TESTSOMA".
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                             [](const Entry& e, const std::string& k) { return e.name < k; });
  if (it != sorted_.end() && it->name == key) {
    it->routine = std::move(routine);
    return;
  }
  sorted_.insert(it, Entry{std::move(key), std::move(routine)});
}

const Routine* Registry::find(std::string_view name) const {
  std::string key = upper(name);
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                             [](const Entry& e, const std::string& k) { return e.name < k; });
  if (it == sorted_.end() || it->name != key) return nullptr;
  return &it->routine;
}

bool Registry::has(std::string_view name) const { return find(name) != nullptr; }

void Registry::remove(std::string_view name) {
  std::string key = upper(name);
  ++version_;
  // Names are unique in sorted_, so this removes at most one entry, and erasing keeps the
  // remaining order.
  std::erase_if(sorted_, [&](const Entry& e) { return e.name == key; });
}

Value Registry::call(std::string_view name, std::span<Value> args) {
  // Loops only when the handler answers Retry; each pass looks the name up again.
  for (;;) {
    if (const Routine* r = find(name)) {
      Routine copy = *r;  // the routine may re-register itself while running
      // A routine called by name from here sees no by-reference arguments, even while an
      // expression call's marks are active.
      ReferenceMarks none(nullptr);
      return copy(args);
    }
    ErrorRecord e = ErrorRecord::make(ErrorCode::UndefinedRoutine, "BASE", 1001, upper(name));
    e.canRetry = false;
    e.canSubstitute = true;
    HandlerAnswer a = raiseError(e);
    if (a.kind == HandlerAnswer::Retry) continue;
    if (a.kind == HandlerAnswer::Substitute) return a.value;
    // Any answer other than Retry or Substitute gives nil.
    return Value();
  }
}

Value Registry::call(std::string_view name, std::vector<Value> args) {
  return call(name, std::span<Value>(args.data(), args.size()));
}

std::optional<Value> Registry::callIfRegistered(std::string_view name, std::vector<Value> args) {
  const Routine* r = find(name);
  if (!r) return std::nullopt;
  Routine copy = *r;  // the routine may re-register itself while running
  ReferenceMarks none(nullptr);
  // The span points into the local vector, so changes the routine makes to its arguments do not
  // reach the caller.
  return copy(std::span<Value>(args.data(), args.size()));
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& e : sorted_) out.push_back(e.name);
  return out;
}

Registry& registry() {
  static Registry instance;
  return instance;
}

RoutineRegistration::RoutineRegistration(std::initializer_list<std::pair<const char*, Routine>> routines) {
  for (const auto& [name, routine] : routines) registry().add(name, routine);
}

}  // namespace rt
