// Value: the dynamic value every routine of the system passes and returns.
//
// Kinds and their type letters: text C, memo text M, number N, date D, logical L, array A,
// hash H, block B, object O, pointer P, nil U. Texts are bytes in code page 850. Arrays and
// hashes are shared by reference, as the original language's are: a routine that fills a list
// "in place" changes the caller's list. Hashes keep their keys in insertion order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/number.h"

namespace rt {

class Value;
using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;

class Hash;
using HashRef = std::shared_ptr<Hash>;

// A callable value. It keeps the source text it was compiled from ("{|x| x + 1}"), which is
// what the value-to-text conversions show for it.
struct Block {
  std::string source;
  std::function<Value(std::span<Value> args)> body;
};
using BlockRef = std::shared_ptr<Block>;

// Objects of the library's classes (tTabela, tAmbiente...): only the class name is known here.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string className() const = 0;
};
using ObjectRef = std::shared_ptr<Object>;

enum class Kind : std::uint8_t { Nil, Text, Memo, Number, Date, Logical, Array, Hash, Block, Object, Pointer };

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(const char* text) : kind_(Kind::Text), data_(std::string(text)) {}
  Value(std::string text) : kind_(Kind::Text), data_(std::move(text)) {}
  Value(std::string_view text) : kind_(Kind::Text), data_(std::string(text)) {}
  template <std::size_t N>
  Value(const cp850_detail::Cp850Bytes<N>& text) : Value(text.str()) {}
  Value(Number n) : kind_(Kind::Number), data_(n) {}
  Value(int n) : kind_(Kind::Number), data_(Number::whole(n)) {}
  Value(long n) : kind_(Kind::Number), data_(Number::whole(static_cast<double>(n))) {}
  Value(long long n) : kind_(Kind::Number), data_(Number::whole(static_cast<double>(n))) {}
  Value(unsigned n) : kind_(Kind::Number), data_(Number::whole(n)) {}
  Value(unsigned long n) : kind_(Kind::Number), data_(Number::whole(static_cast<double>(n))) {}
  Value(double n) = delete;  // say how many decimals: Number(n, decimals)
  Value(Date d) : kind_(Kind::Date), data_(d) {}
  Value(bool b) : kind_(Kind::Logical), data_(b) {}
  Value(ArrayRef a) : kind_(Kind::Array), data_(std::move(a)) {}
  Value(HashRef h) : kind_(Kind::Hash), data_(std::move(h)) {}
  Value(BlockRef b) : kind_(Kind::Block), data_(std::move(b)) {}
  Value(ObjectRef o) : kind_(Kind::Object), data_(std::move(o)) {}

  static Value memo(std::string text);
  static Value pointer(void* p);
  static Value array(Array elements = {});
  static Value hash();
  static Value block(std::string source, std::function<Value(std::span<Value>)> body);
  static Value number(double v, int decimals) { return Value(Number(v, decimals)); }

  Kind kind() const { return kind_; }
  // The type letter of VALTYPE(): "C", "M", "N", "D", "L", "A", "H", "B", "O", "P", "U".
  char typeLetter() const;

  bool isNil() const { return kind_ == Kind::Nil; }
  bool isText() const { return kind_ == Kind::Text || kind_ == Kind::Memo; }  // C or M
  bool isMemo() const { return kind_ == Kind::Memo; }
  bool isNumber() const { return kind_ == Kind::Number; }
  bool isDate() const { return kind_ == Kind::Date; }
  bool isLogical() const { return kind_ == Kind::Logical; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isHash() const { return kind_ == Kind::Hash; }
  bool isBlock() const { return kind_ == Kind::Block; }
  bool isObject() const { return kind_ == Kind::Object; }
  bool isPointer() const { return kind_ == Kind::Pointer; }

  // Accessors: REQUIRES the matching kind (checked; a wrong kind throws std::logic_error,
  // which is a programming fault, never a user-visible condition).
  const std::string& text() const;
  std::string& text();
  const Number& num() const;
  double asDouble() const { return num().value; }
  long long asInt() const;
  Date date() const;
  bool logical() const;
  const ArrayRef& arrayRef() const;
  Array& arr() const { return *arrayRef(); }
  const HashRef& hashRef() const;
  Hash& hsh() const { return *hashRef(); }
  const BlockRef& blockRef() const;
  const ObjectRef& objectRef() const;
  void* ptr() const;

  // Lenient readers for optional arguments: the default when the value is not of that kind.
  std::string textOr(std::string_view dflt) const { return isText() ? text() : std::string(dflt); }
  double numberOr(double dflt) const { return isNumber() ? num().value : dflt; }
  long long intOr(long long dflt) const { return isNumber() ? asInt() : dflt; }
  bool logicalOr(bool dflt) const { return isLogical() ? logical() : dflt; }

  // "Empty" as EMPTY() sees it: nil, blank text, 0, empty date, .F., empty array or hash.
  bool empty() const;

  // Structural identity of scalars (same kind, same content); arrays, hashes, blocks and
  // objects are equal only when they are the same instance, as == is in the original.
  bool sameAs(const Value& other) const;

 private:
  Kind kind_ = Kind::Nil;
  std::variant<std::monostate, std::string, Number, Date, bool, ArrayRef, HashRef, BlockRef, ObjectRef,
               void*>
      data_;
};

// A hash keeping insertion order. Keys are values (text, number, date, logical); look-ups
// compare them with sameAs.
class Hash {
 public:
  using Entry = std::pair<Value, Value>;
  std::size_t size() const { return entries_.size(); }
  bool contains(const Value& key) const { return find(key) != nullptr; }
  const Value* find(const Value& key) const;
  Value* find(const Value& key);
  Value& operator[](const Value& key);  // inserts nil at the end when missing
  void set(const Value& key, Value v) { (*this)[key] = std::move(v); }
  bool erase(const Value& key);
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Entry>& entries() { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Builds a list value from C++ values: list("CODIGO", "C", 20, 0).
template <typename... T>
Value list(T&&... elements) {
  return Value::array(Array{Value(std::forward<T>(elements))...});
}

}  // namespace rt
