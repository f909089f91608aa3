// X_TO_X: values fitted to the fields of the current work area.
#include "lib/tables/field_fit.h"

#include <gtest/gtest.h>

#include "lib/tables/files_test_support.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"

namespace tables {
namespace {

// Each test starts with CAMPOS current. It has a 6-wide character field, an 8.2 numeric, a date
// and a logical.
class FieldFit : public testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    ASSERT_TRUE(ts::store().create("CAMPOS", {{"NOME", 'C', 6, 0}, {"VALOR", 'N', 8, 2}, {"DIA", 'D', 8, 0},
                                              {"ATIVO", 'L', 1, 0}}));
    ASSERT_TRUE(ts::store().open({"CAMPOS", "", ts::OpenMode::Shared}));
  }
};

TEST_F(FieldFit, CharacterFields) {
  struct Case {
    rt::Value field;
    rt::Value value;
    bool upper;
    std::string expected;
  };
  // Covers a name, a position and a lower-case name, cutting to 6, line breaks, nil as the blank
  // field, and a logical turned to text and cut to six.
  const Case cases[] = {
      {rt::Value("NOME"), rt::Value("ab"), false, "ab    "},
      {rt::Value(1), rt::Value("abcdefgh"), true, "ABCDEF"},
      {rt::Value("nome"), rt::Value("a\r\nb"), false, "a  b  "},
      {rt::Value("NOME"), rt::Value(), false, "      "},
      {rt::Value("NOME"), rt::Value(true), false, "Verdad"},
  };
  for (const Case& c : cases) {
    rt::Value got = fitToField(c.field, c.value, c.upper);
    ASSERT_TRUE(got.isText());
    EXPECT_EQ(got.text(), c.expected) << c.expected;
  }
  // Windows-1252 accented letters lose their accents.
  EXPECT_EQ(fitToField(rt::Value("NOME"), rt::Value(std::string("a\xE7\xE3o"))).text(), "acao  ");
}

TEST_F(FieldFit, OtherKindsAndUnknownFields) {
  // Sets the date format so "15/12/2026" is read day first.
  rt::ScopedSetting format(rt::SetId::DateFormat, rt::Value("dd/mm/yyyy"));
  // convertValue reads the comma as the decimal separator, as this case shows.
  EXPECT_DOUBLE_EQ(fitToField(rt::Value("VALOR"), rt::Value("12,5")).asDouble(), 12.5);
  EXPECT_DOUBLE_EQ(fitToField(rt::Value("VALOR")).asDouble(), 0);
  EXPECT_EQ(fitToField(rt::Value("DIA"), rt::Value("15/12/2026")).date(), rt::Date::fromYmd(2026, 12, 15));
  EXPECT_TRUE(fitToField(rt::Value("DIA")).date().isEmpty());
  // Logical fields are in the default branch, so text stays text.
  EXPECT_EQ(fitToField(rt::Value("ATIVO"), rt::Value("S")).text(), "S");  // other types: unchanged
  EXPECT_EQ(fitToField(rt::Value("FALTA"), rt::Value("x")).text(), "x");
  // Position 9 is past the four fields, so 5 comes back unchanged.
  EXPECT_EQ(fitToField(rt::Value(9), rt::Value(5)).asInt(), 5);
  // Through the registry the third argument is absent, so no upper-casing applies.
  EXPECT_EQ(rt::registry().call("X_TO_X", {rt::Value("NOME"), rt::Value("z")}).text(), "z     ");
}

}  // namespace
}  // namespace tables
