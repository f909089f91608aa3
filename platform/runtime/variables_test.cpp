/*
 * Tests the case-insensitive variable table and the settings table. It checks look-up,
 * kind-filtered reads, writes through find(), scoped settings, set() returning the old value, and
 * reset().
 */
#include "platform/runtime/variables.h"

#include <gtest/gtest.h>

#include "platform/runtime/settings.h"

namespace rt {
namespace {

TEST(Variables, NamesAreCaseInsensitiveAndGetIfChecksTheKind) {
  Variables v;
  // Stored as "CUSERLOG", so any casing finds it.
  v.set("cUserLog", "ADMIN");
  v.set("_SETMODE", true);
  v.set("NOTA", Value::memo("texto"));
  EXPECT_TRUE(v.exists("CUSERLOG"));
  EXPECT_EQ(v.get("cuserlog").text(), "ADMIN");
  struct Case {
    const char* name;
    char kind;
    bool found;
  } cases[] = {
      {"CUSERLOG", 'C', true}, {"CUSERLOG", 'L', false}, {"_setmode", 'L', true}, {"_SETMODE", 'N', false},
      {"NOTA", 'C', true},     {"NOTA", 'M', true},      {"NADA", 'C', false},
  };
  // A memo passes both the 'C' and the 'M' check; a missing name never passes.
  for (const auto& c : cases) EXPECT_EQ(v.getIf(c.name, c.kind).has_value(), c.found) << c.name << " as " << c.kind;
  EXPECT_TRUE(v.get("NADA").isNil());
  // find() gives a writable slot in the table, and get() then sees the change.
  v.find("CUSERLOG")->text() = "OUTRO";
  EXPECT_EQ(v.get("CUSERLOG").text(), "OUTRO");
  v.erase("cuserlog");
  EXPECT_FALSE(v.exists("CUSERLOG"));
  EXPECT_EQ(v.find("CUSERLOG"), nullptr);
  EXPECT_EQ(&variables(), &variables());
}

// Setting names are matched case-insensitively and unknown names give 0. A ScopedSetting puts the
// old value back when it goes out of scope. Index 0 and kSetTableSize read as nil, and setting
// kSetTableSize returns nil.
TEST(Settings, ByNumberByNameAndScoped) {
  EXPECT_EQ(Settings::numberOf("decimals"), 3);
  EXPECT_EQ(Settings::numberOf("Date_Format"), 4);
  EXPECT_EQ(Settings::numberOf("EPOCH"), 5);
  EXPECT_EQ(Settings::numberOf("NOSUCH"), 0);
  EXPECT_EQ(settings().decimals(), 2);
  EXPECT_EQ(settings().dateFormat(), "dd/mm/yy");
  EXPECT_FALSE(settings().exact());
  {
    ScopedSetting s(SetId::Decimals, 4);
    EXPECT_EQ(settings().decimals(), 4);
    EXPECT_EQ(settings().get(3).asInt(), 4);
  }
  EXPECT_EQ(settings().decimals(), 2);
  Value previous = settings().set(SetId::Exact, true);
  EXPECT_FALSE(previous.logical());
  EXPECT_TRUE(settings().exact());
  settings().reset();
  EXPECT_FALSE(settings().exact());
  EXPECT_TRUE(settings().get(0).isNil());
  EXPECT_TRUE(settings().set(kSetTableSize, 1).isNil());
  EXPECT_TRUE(settings().get(kSetTableSize).isNil());
}

}  // namespace
}  // namespace rt
