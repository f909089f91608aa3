/*
 * Defines the checked accessors of Value, its EMPTY() and equality rules, and the
 * insertion-ordered Hash. Each typed accessor checks the kind first, then reads the matching
 * variant alternative, so a wrong kind throws before std::get can. Hash keeps a plain vector of
 * pairs and finds keys by a linear scan with sameAs.
 */
#include "platform/runtime/value.h"

#include <cmath>
#include <stdexcept>

namespace rt {

namespace {
// Every checked accessor shares this, so a wrong-kind read always throws std::logic_error naming
// the kind that was asked for.
[[noreturn]] void wrongKind(const char* wanted) {
  throw std::logic_error(std::string("Value accessed as ") + wanted + " but holds another kind");
}
}  // namespace

// The value is built as text so the string fills the string alternative, then it is retagged as
// memo. isText() still accepts it, so text() reads it.
Value Value::memo(std::string text) {
  Value v(std::move(text));
  v.kind_ = Kind::Memo;
  return v;
}

// The void* alternative is stored even when p is null. empty() then reports such a pointer as
// empty.
Value Value::pointer(void* p) {
  Value v;
  v.kind_ = Kind::Pointer;
  v.data_ = p;
  return v;
}

// Arrays, hashes and blocks are wrapped in shared_ptr, so copies of the Value share one instance.
// sameAs relies on this for identity.
Value Value::array(Array elements) { return Value(std::make_shared<Array>(std::move(elements))); }
Value Value::hash() { return Value(std::make_shared<Hash>()); }
Value Value::block(std::string source, std::function<Value(std::span<Value>)> body) {
  return Value(std::make_shared<Block>(Block{std::move(source), std::move(body)}));
}

char Value::typeLetter() const {
  switch (kind_) {
    case Kind::Nil: return 'U';
    case Kind::Text: return 'C';
    case Kind::Memo: return 'M';
    case Kind::Number: return 'N';
    case Kind::Date: return 'D';
    case Kind::Logical: return 'L';
    case Kind::Array: return 'A';
    case Kind::Hash: return 'H';
    case Kind::Block: return 'B';
    case Kind::Object: return 'O';
    case Kind::Pointer: return 'P';
  }
  return 'U';
}

const std::string& Value::text() const {
  if (!isText()) wrongKind("text");
  return std::get<std::string>(data_);
}
std::string& Value::text() {
  if (!isText()) wrongKind("text");
  return std::get<std::string>(data_);
}
const Number& Value::num() const {
  if (!isNumber()) wrongKind("number");
  return std::get<Number>(data_);
}
long long Value::asInt() const {
  double v = num().value;
  if (!std::isfinite(v)) return 0;
  if (v > 9.2e18) return static_cast<long long>(9.2e18);
  if (v < -9.2e18) return static_cast<long long>(-9.2e18);
  return static_cast<long long>(v);
}
Date Value::date() const {
  if (!isDate()) wrongKind("date");
  return std::get<Date>(data_);
}
bool Value::logical() const {
  if (!isLogical()) wrongKind("logical");
  return std::get<bool>(data_);
}
const ArrayRef& Value::arrayRef() const {
  if (!isArray()) wrongKind("array");
  return std::get<ArrayRef>(data_);
}
const HashRef& Value::hashRef() const {
  if (!isHash()) wrongKind("hash");
  return std::get<HashRef>(data_);
}
const BlockRef& Value::blockRef() const {
  if (!isBlock()) wrongKind("block");
  return std::get<BlockRef>(data_);
}
const ObjectRef& Value::objectRef() const {
  if (!isObject()) wrongKind("object");
  return std::get<ObjectRef>(data_);
}
void* Value::ptr() const {
  if (!isPointer()) wrongKind("pointer");
  return std::get<void*>(data_);
}

// A text is empty when it holds only blanks, tabs, CR and LF: "  \r\n" is empty, " x" is not. Any
// nonzero number, even 0.001, is not empty. Blocks and objects are never empty.
bool Value::empty() const {
  switch (kind_) {
    case Kind::Nil: return true;
    case Kind::Text:
    case Kind::Memo:
      for (char c : text())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    case Kind::Number: return num().value == 0;
    case Kind::Date: return date().isEmpty();
    case Kind::Logical: return !logical();
    case Kind::Array: return arr().empty();
    case Kind::Hash: return hsh().size() == 0;
    case Kind::Block: return false;
    case Kind::Object: return false;
    case Kind::Pointer: return ptr() == nullptr;
  }
  return true;
}

// Texts are checked before kinds, so text "a" equals memo "a". Numbers compare only their values,
// so 5 equals 5 with two decimals. Reference kinds compare their shared_ptr, meaning the same
// instance.
bool Value::sameAs(const Value& o) const {
  if (isText() && o.isText()) return text() == o.text();
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Nil: return true;
    case Kind::Number: return num().value == o.num().value;
    case Kind::Date: return date() == o.date();
    case Kind::Logical: return logical() == o.logical();
    case Kind::Array: return arrayRef() == o.arrayRef();
    case Kind::Hash: return hashRef() == o.hashRef();
    case Kind::Block: return blockRef() == o.blockRef();
    case Kind::Object: return objectRef() == o.objectRef();
    case Kind::Pointer: return ptr() == o.ptr();
    default: return false;
  }
}

// Scans in insertion order and returns the first match, so look-up time grows with the number of
// entries.
const Value* Hash::find(const Value& key) const {
  for (const auto& e : entries_)
    if (e.first.sameAs(key)) return &e.second;
  return nullptr;
}
Value* Hash::find(const Value& key) {
  for (auto& e : entries_)
    if (e.first.sameAs(key)) return &e.second;
  return nullptr;
}
// A missing key is appended with nil, which keeps insertion order. An existing key returns its own
// slot, so set() on it keeps its position.
Value& Hash::operator[](const Value& key) {
  if (Value* v = find(key)) return *v;
  entries_.emplace_back(key, Value());
  return entries_.back().second;
}
// Later entries shift down but keep their order. Returns false when no key matches.
bool Hash::erase(const Value& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->first.sameAs(key)) {
      entries_.erase(it);
      return true;
    }
  return false;
}

}  // namespace rt
