/*
 * Exercises Value: the type letter of each kind, throws on wrong-kind access, sharing of arrays
 * and hashes through copies, hash key order, EMPTY() rules and sameAs.
 */
#include "platform/runtime/value.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace rt {
namespace {

// A minimal Object subclass, just enough to build an object-kind value.
struct Table : Object {
  std::string className() const override { return "TTABELA"; }
};

TEST(Value, TypeLettersOfEveryKind) {
  struct Case {
    Value v;
    char letter;
  } cases[] = {
      {Value(), 'U'},
      {Value("abc"), 'C'},
      {Value::memo("m"), 'M'},
      {Value(5), 'N'},
      {Value::number(1.5, 1), 'N'},
      {Value(Date::fromYmd(2016, 1, 1)), 'D'},
      {Value(true), 'L'},
      {Value::array(), 'A'},
      {Value::hash(), 'H'},
      {Value::block("{|| 1}", [](std::span<Value>) { return Value(1); }), 'B'},
      {Value(ObjectRef(std::make_shared<Table>())), 'O'},
      {Value::pointer(nullptr), 'P'},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.typeLetter(), c.letter);
  EXPECT_TRUE(Value::memo("m").isText());
  EXPECT_THROW(Value(5).text(), std::logic_error);
  EXPECT_THROW(Value("x").num(), std::logic_error);
}

TEST(Value, ArraysAndHashesAreSharedByReference) {
  // The list starts with four elements. The alias shares the same vector, so the push through the
  // alias makes list hold five.
  Value list = rt::list("CODIGO", "C", 20, 0);
  Value alias = list;
  alias.arr().push_back(Value("extra"));
  EXPECT_EQ(list.arr().size(), 5u);
  EXPECT_TRUE(list.sameAs(alias));
  // Equal contents are not enough; a separately built list is another instance.
  EXPECT_FALSE(list.sameAs(rt::list("CODIGO", "C", 20, 0)));  // another instance

  Value h = Value::hash();
  Value other = h;
  other.hsh().set("b", 1);
  other.hsh().set("a", 2);
  // Overwriting "b" changes its value to 3 but leaves it first.
  other.hsh().set("b", 3);  // keeps its place
  ASSERT_EQ(h.hsh().size(), 2u);
  EXPECT_EQ(h.hsh().entries()[0].first.text(), "b");
  EXPECT_EQ(h.hsh().entries()[0].second.asInt(), 3);
  EXPECT_EQ(h.hsh().entries()[1].first.text(), "a");
  EXPECT_TRUE(h.hsh().erase("b"));
  EXPECT_FALSE(h.hsh().contains("b"));
  EXPECT_EQ(h.hsh().find(Value("a"))->asInt(), 2);
}

TEST(Value, EmptyAsEmptySeesIt) {
  struct Case {
    Value v;
    bool empty;
  } cases[] = {
      {Value(), true},          {Value("  \r\n"), true},     {Value(" x"), false},
      {Value(0), true},         {Value::number(0.001, 3), false}, {Value(Date()), true},
      {Value(Date::fromYmd(2016, 1, 1)), false}, {Value(false), true}, {Value(true), false},
      {Value::array(), true},   {rt::list(0), false},         {Value::hash(), true},
      {Value::pointer(nullptr), true},
  };
  // The failure message names the case index.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].v.empty(), cases[i].empty) << "case " << i;
}

TEST(Value, SameAsComparesScalarsByContent) {
  EXPECT_TRUE(Value("a").sameAs(Value::memo("a")));
  EXPECT_FALSE(Value("a").sameAs(Value("a ")));
  EXPECT_TRUE(Value(5).sameAs(Value::number(5, 2)));
  EXPECT_FALSE(Value(5).sameAs(Value("5")));
  EXPECT_TRUE(Value().sameAs(Value()));
  EXPECT_TRUE(Value(Date::fromYmd(2016, 1, 1)).sameAs(Value(Date::fromYmd(2016, 1, 1))));
  EXPECT_EQ(Value::number(-7.9, 1).asInt(), -7);
}

}  // namespace
}  // namespace rt
