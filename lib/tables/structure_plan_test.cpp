/*
 * Checks planStructure's comparison rules on requests passed through normaliseRequest, the
 * in-place normalisation of a caller's request, the fill values carried into fills and newFields,
 * and fillIsStored. The rule cases are table-driven: each PlanCase row gives an existing
 * structure, the request entries, the widen flag and the expected result.
 */
#include "lib/tables/structure_plan.h"

#include <gtest/gtest.h>

#include "lib/tables/record_copy.h"

namespace tables {
namespace {

ts::TableStructure fields(std::initializer_list<ts::FieldSpec> f) { return ts::TableStructure(f); }

// A four-value entry, without a fill value.
rt::Value entry(const char* name, const char* type, int len, int dec) { return rt::list(name, type, len, dec); }

// One comparison case; `what` labels a failing expectation.
struct PlanCase {
  const char* what;
  ts::TableStructure existing;
  std::vector<rt::Value> request;
  bool allowWiden;
  bool changed;
  ts::TableStructure expected;
};

TEST(StructurePlan, ComparisonRules) {
  const ts::TableStructure base = fields({{"CODIGO", 'C', 10, 0}, {"VALOR", 'N', 10, 2}});
  // "wider than asked" shows that a present field is never narrowed; "more decimals shrink the
  // length" shows VALOR's length going from 10 to 8 because both parts are copied.
  const PlanCase cases[] = {
      {"already as wide", base, {entry("CODIGO", "C", 10, 0)}, true, false, base},
      {"wider than asked", base, {entry("CODIGO", "C", 8, 0)}, true, false, base},
      {"widened", base, {entry("CODIGO", "C", 20, 0)}, true, true,
       fields({{"CODIGO", 'C', 20, 0}, {"VALOR", 'N', 10, 2}})},
      {"widen not allowed", base, {entry("CODIGO", "C", 20, 0)}, false, false, base},
      {"more decimals shrink the length", base, {entry("VALOR", "N", 8, 3)}, true, true,
       fields({{"CODIGO", 'C', 10, 0}, {"VALOR", 'N', 8, 3}})},
      {"other type never changes", base, {entry("CODIGO", "N", 12, 0)}, true, false, base},
      {"type letter compared upper-cased", base, {entry("CODIGO", "c", 12, 0)}, true, true,
       fields({{"CODIGO", 'C', 12, 0}, {"VALOR", 'N', 10, 2}})},
      {"missing field added at the end without widen", base, {entry("DATA", "D", 8, 0)}, false, true,
       fields({{"CODIGO", 'C', 10, 0}, {"VALOR", 'N', 10, 2}, {"DATA", 'D', 8, 0}})},
      {"first of a repeated entry wins", base,
       {entry("CODIGO", "C", 15, 0), entry("codigo", "C", 30, 0)}, true, true,
       fields({{"CODIGO", 'C', 15, 0}, {"VALOR", 'N', 10, 2}})},
  };
  for (const auto& c : cases) {
    // Wraps the entries in a list, as by-name callers pass them; normaliseRequest then upper-cases
    // names and drops repeats, which is why "codigo" is dropped and 15 is kept in the last case.
    rt::Value request = rt::Value::array(rt::Array(c.request.begin(), c.request.end()));
    StructurePlan plan = planStructure(c.existing, normaliseRequest(request), c.allowWiden);
    EXPECT_EQ(plan.changed, c.changed) << c.what;
    EXPECT_EQ(plan.structure, c.expected) << c.what;
    // fills must hold exactly one slot per position of the new structure.
    EXPECT_EQ(plan.fills.size(), plan.structure.size()) << c.what;
  }
}

TEST(StructurePlan, NormalisesTheCallersRequestInPlace) {
  // A bare entry, not inside a list, with blanks and lower case in its name.
  rt::Value single = rt::list(" pro duto ", "C", 20, 0);
  std::vector<RequestedField> request = normaliseRequest(single);
  ASSERT_EQ(request.size(), 1u);
  EXPECT_EQ(request[0].spec.name, "PRODUTO");
  ASSERT_TRUE(single.isArray());
  ASSERT_TRUE(single.arr()[0].isArray()) << "a single entry is wrapped into a list";
  EXPECT_EQ(single.arr()[0].arr()[0].text(), "PRODUTO") << "the caller sees the normalised name";
}

TEST(StructurePlan, NewFieldsKeepTheirFillValues) {
  // QTDE carries the fifth value 5 as its fill; OBS has none.
  rt::Value request = rt::Value::array({rt::list("QTDE", "N", 5, 0, 5), rt::list("OBS", "C", 10, 0)});
  StructurePlan plan = planStructure(fields({{"CODIGO", 'C', 10, 0}}), normaliseRequest(request), false);
  ASSERT_EQ(plan.structure.size(), 3u);
  // Position 0 is the existing CODIGO, so the appended QTDE and OBS are at 1 and 2.
  ASSERT_TRUE(plan.fills[1].has_value());
  EXPECT_EQ(plan.fills[1]->asInt(), 5);
  EXPECT_FALSE(plan.fills[2].has_value());
  ASSERT_EQ(plan.newFields.arr().size(), 2u);
  // The first appended entry has five values because of its fill; one without a fill would have
  // four.
  EXPECT_EQ(plan.newFields.arr()[0].arr().size(), 5u) << "the fill value is part of the logged entry";
}

// Whether the value's text starts with a zero decides: 0 and 0.5 are not stored, 5 is; the two
// dates differ only in that respect.
TEST(StructurePlan, FillValuesWhoseTextBeginsWithZeroAreNotStored) {
  struct {
    rt::Value fill;
    bool stored;
  } cases[] = {
      {rt::Value(5), true},
      {rt::Value(0), false},
      {rt::Value::number(0.5, 1), false},
      {rt::Value(rt::Date::fromYmd(2016, 3, 5)), false},  // "05/03/16"
      {rt::Value(rt::Date::fromYmd(2016, 3, 15)), true},
      {rt::Value("ABC"), true},
      {rt::Value("0ABC"), false},
  };
  // The type letter tells which case failed.
  for (const auto& c : cases) EXPECT_EQ(fillIsStored(c.fill), c.stored) << c.fill.typeLetter();
}

}  // namespace
}  // namespace tables
