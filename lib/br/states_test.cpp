/*
 * Checks the unit table's size, that its codes are unique, and its order. The INFOUFBRASIL checks
 * go through rt::registry(), so they cover the registered routine and its argument handling as
 * well as the lookup.
 */
#include "lib/br/states.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/runtime/registry.h"

namespace br {
namespace {

TEST(FederativeUnits, TwentySevenDistinctCodesInOrder) {
  auto units = federativeUnits();
  ASSERT_EQ(units.size(), kFederativeUnits);
  // Collecting the codes in a set catches duplicates: a repeated code would leave fewer than 27
  // entries.
  std::set<std::string_view> codes;
  for (const FederativeUnit& u : units) codes.insert(u.code);
  EXPECT_EQ(codes.size(), kFederativeUnits);
  EXPECT_EQ(units.front().code, "AC");
  // Index 12 is MG because the order follows the names: AC, AL, AP, AM, BA, CE, DF, ES, GO, MA,
  // MT, MS, MG.
  EXPECT_EQ(units[12].code, "MG");
  EXPECT_EQ(units.back().code, "TO");
}

TEST(FederativeUnits, InfoByName) {
  struct {
    const char* code;
    std::string name;
    std::string capital;
  } cases[] = {
      {"SP", "São Paulo"_cp850, "São Paulo"_cp850},
      {"AL", "Alagoas", "Maceió"_cp850},
      {"MA", "Maranhão"_cp850, "São Luís"_cp850},
      {"PB", "Paraíba"_cp850, "João Pessoa"_cp850},
      {"DF", "Distrito Federal", "Brasília"_cp850},
      {"TO", "Tocantins", "Palmas"},
  };
  for (const auto& c : cases) {
    rt::Value v = rt::registry().call("INFOUFBRASIL", {rt::Value(c.code)});
    ASSERT_TRUE(v.isArray()) << c.code;
    ASSERT_EQ(v.arr().size(), 2u) << c.code;
    EXPECT_EQ(v.arr()[0].text(), c.name) << c.code;
    EXPECT_EQ(v.arr()[1].text(), c.capital) << c.code;
  }
  // Covers an unknown code, wrong case, a leading space, empty text and a non-text argument; each
  // one gives an empty array.
  for (const rt::Value& unknown : {rt::Value("XX"), rt::Value("sp"), rt::Value(" SP"), rt::Value(""), rt::Value(35)}) {
    rt::Value v = rt::registry().call("INFOUFBRASIL", {unknown});
    ASSERT_TRUE(v.isArray());
    EXPECT_TRUE(v.arr().empty()) << (unknown.isText() ? unknown.text() : "number");
  }
}

}  // namespace
}  // namespace br
