/*
 * Checks JSONTOHASH (jsonToValue) and HASHTOJSON (valueToJson) against fixed texts, a round trip
 * of code page 850 texts, the registry names and a fuzz run. Raised swaps in a recording error
 * handler for one scope, so a test can count what jsonToValue raised and see the value it returned
 * afterwards. member looks up a hash key and fails loudly when it is absent. The fuzz test mutates
 * a seed text with a fixed-seed generator and then checks the exact depth limit.
 */
#include "lib/web/json_map.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"

namespace web {
namespace {

// Records what is raised and lets it pass softly (or gives a substitute).
class Raised {
 public:
  // With a nil substitute the handler answers fallBack, so jsonToValue returns nil; otherwise the
  // substitute becomes its result.
  explicit Raised(rt::Value substitute = {}) {
    previous_ = rt::installErrorHandler([this, substitute](rt::ErrorRecord& r) {
      records.push_back(r);
      return substitute.isNil() ? rt::HandlerAnswer::fallBack() : rt::HandlerAnswer::substitute(substitute);
    });
  }
  // The installed lambda captures this, so the previous handler must be back before records is
  // destroyed.
  ~Raised() { rt::installErrorHandler(previous_); }
  std::vector<rt::ErrorRecord> records;

 private:
  rt::ErrorHandler previous_;
};

// Throws instead of returning a null reference, so a missing key fails the test with its name.
const rt::Value& member(const rt::Value& hash, const char* key) {
  const rt::Value* v = hash.hsh().find(rt::Value(key));
  if (v == nullptr) throw std::runtime_error(std::string("no key ") + key);
  return *v;
}

TEST(JsonToHash, RateServiceReplyShape) {
  rt::Value v = jsonToValue(R"({"Result":{"Taxas":[{"codigo":"220","taxaFiscal":5.1234}]}})");
  ASSERT_TRUE(v.isHash());
  const rt::Value& taxas = member(member(v, "Result"), "Taxas");
  ASSERT_TRUE(taxas.isArray());
  ASSERT_EQ(taxas.arr().size(), 1u);
  const rt::Value& rate = taxas.arr()[0];
  EXPECT_EQ(member(rate, "codigo").text(), "220");
  EXPECT_DOUBLE_EQ(member(rate, "taxaFiscal").asDouble(), 5.1234);
  // Written as "5.1234", so four decimals are kept.
  EXPECT_EQ(member(rate, "taxaFiscal").num().decimals, 4);
}

TEST(JsonToHash, ValuesOfEachKindAndMemberOrder) {
  rt::Value v = jsonToValue(R"({"z":1,"a":[true,false,null],"m":"a\/b\n\u00e7","n":-2.50,"e":1.5e2})");
  ASSERT_TRUE(v.isHash());
  std::vector<std::string> keys;
  for (auto& [k, _] : v.hsh().entries()) keys.push_back(k.text());
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "n", "e"}));
  const rt::Array& a = member(v, "a").arr();
  EXPECT_TRUE(a[0].logical());
  EXPECT_FALSE(a[1].logical());
  EXPECT_TRUE(a[2].isNil());
  EXPECT_EQ(member(v, "m").text(), "a/b\n\xC3\xA7");  // escapes decoded; \u00e7 as UTF-8
  // "-2.50" keeps both written decimals even though the value is -2.5.
  EXPECT_EQ(member(v, "n").num().decimals, 2);
  EXPECT_DOUBLE_EQ(member(v, "n").asDouble(), -2.5);
  EXPECT_DOUBLE_EQ(member(v, "e").asDouble(), 150);
  // The exponent form "1.5e2" yields 150 with no decimals.
  EXPECT_EQ(member(v, "e").num().decimals, 0);
  EXPECT_TRUE(jsonToValue("[1,2]").isArray());
  EXPECT_EQ(jsonToValue("\"x\"").text(), "x");
}

TEST(JsonToHash, InvalidJsonIsRaisedToTheHandler) {
  // Empty text, unclosed object, missing value, trailing comma, single quotes, truncated literal,
  // extra closing brace and leading zero: each must raise exactly one record and give nil.
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{'a':1}", "nul", "{\"a\":1}}", "01"}) {
    Raised raised;
    rt::Value v = jsonToValue(bad);
    ASSERT_EQ(raised.records.size(), 1u) << bad;
    EXPECT_TRUE(v.isNil()) << bad;
    EXPECT_EQ(raised.records[0].subsystem, "JSON") << bad;
    EXPECT_EQ(raised.records[0].genCode, 1) << bad;
  }
  // Here the handler's substitute replaces nil as the result.
  Raised substitute(rt::Value("x"));
  EXPECT_EQ(jsonToValue("{").text(), "x");
}

TEST(HashToJson, WritesMembersInOrderWithoutBlanks) {
  rt::Value h = rt::Value::hash();
  h.hsh().set(rt::Value("b"), rt::list(1, 2, 3));
  h.hsh().set(rt::Value("a"), rt::Value("x\"y\\z\r\n\t\x01/"));
  h.hsh().set(rt::Value("n"), rt::Value(rt::Number(-1234.5, 2)));
  // With two decimals -0.001 is written as 0.00, without a minus sign.
  h.hsh().set(rt::Value("z"), rt::Value(rt::Number(-0.001, 2)));
  h.hsh().set(rt::Value("l"), rt::Value(true));
  h.hsh().set(rt::Value("u"), rt::Value());
  rt::Value inner = rt::Value::hash();
  inner.hsh().set(rt::Value("k"), rt::Value(false));
  h.hsh().set(rt::Value("h"), inner);
  // A non-text key is written through its X_TO_C text, here "7".
  h.hsh().set(rt::Value(7), rt::Value("number key"));
  EXPECT_EQ(valueToJson(h),
            R"({"b":[1,2,3],"a":"x\"y\\z\r\n\t\u0001/","n":-1234.50,"z":0.00,"l":true,"u":null,"h":{"k":false},"7":"number key"})");
}

TEST(HashToJson, DateInTheCurrentFormat) {
  // The date format is a global setting, so it is saved here and put back at the end.
  rt::Value format = rt::settings().get(rt::SetId::DateFormat);
  rt::settings().set(rt::SetId::DateFormat, rt::Value("dd/mm/yyyy"));
  rt::Value h = rt::Value::hash();
  h.hsh().set(rt::Value("d"), rt::Value(rt::Date::fromYmd(2024, 2, 29)));
  EXPECT_EQ(valueToJson(h), R"({"d":"29/02/2024"})");
  rt::settings().set(rt::SetId::DateFormat, format);
}

TEST(HashToJson, ValueHoldingItselfEndsAsNull) {
  rt::Value list = rt::Value::array();
  list.arr().push_back(rt::Value(1));
  // The list now holds itself as its second element; the writer must cut the repetition to null.
  list.arr().push_back(list);
  EXPECT_EQ(valueToJson(list), "[1,null]");
  list.arr().clear();  // break the cycle so the list is freed
}

TEST(JsonRoundTrip, CodePage850TextsKeepTheirBytes) {
  rt::Value h = rt::Value::hash();
  // These texts are not valid UTF-8, so the reader keeps their bytes as they are, and writing them
  // again gives the same JSON.
  h.hsh().set(rt::Value("descrição"_cp850), rt::Value("AÇÃO ü"_cp850));
  h.hsh().set(rt::Value("preço"_cp850), rt::Value(rt::Number(12.5, 2)));
  std::string json = valueToJson(h);
  rt::Value back = jsonToValue(json);
  ASSERT_TRUE(back.isHash());
  EXPECT_EQ(valueToJson(back), json);
  EXPECT_EQ(back.hsh().find(rt::Value("descrição"_cp850))->text(), "AÇÃO ü"_cp850.str());
}

TEST(JsonRegistry, RoutinesByName) {
  // The same conversions reached through the routine names, with 2.5 keeping its single decimal.
  rt::Value v = rt::registry().call("JSONTOHASH", {rt::Value(R"({"a":[1,2.5]})")});
  EXPECT_EQ(rt::registry().call("HASHTOJSON", {v}).text(), R"({"a":[1,2.5]})");
}

// Malformed, deeply nested and huge inputs give an error or a value, never a crash.
TEST(JsonFuzz, HostileInputs) {
  // One handler for the whole run, so the record count at the end measures only the last call.
  Raised raised;
  std::vector<std::string> inputs = {
      std::string(100000, '['),
      std::string(100000, '[') + std::string(100000, ']'),
      std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'),
      std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'),
      "{\"a\":" + std::string(50000, '{'),
      "\"" + std::string(1 << 22, 'x') + "\"",
      std::string("[\"\xff\xfe\x00\"]", 6),
      "[1e999999, -1e999999, 123456789012345678901234567890]",
      "\"\\ud800\"",
  };
  // A fixed seed makes the 3000 mutated inputs the same on every run.
  std::mt19937 rng(12345);
  const std::string seed = R"({"Result":{"Taxas":[{"codigo":"220","taxaFiscal":5.1234,"x":[true,null,"a\u00e7"]}]}})";
  for (int i = 0; i < 3000; ++i) {
    std::string s = seed;
    // Between 1 and 6 edits per input.
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < edits && !s.empty(); ++k) {
      std::size_t at = rng() % s.size();
      switch (rng() % 3) {
        case 0: s[at] = static_cast<char>(rng() % 256); break;
        case 1: s.erase(at, 1 + rng() % 5); break;
        // Picks one of the literal's twelve chars, its terminating zero byte included.
        default: s.insert(at, 1, "[]{}\",:\\0e-"[rng() % 12]); break;
      }
    }
    inputs.push_back(std::move(s));
  }
  for (const std::string& in : inputs) {
    rt::Value v = jsonToValue(in);
    // Any value that was read must also be writable.
    if (!v.isNil()) valueToJson(v);
  }
  // Exactly kMaxJsonDepth levels are accepted; one more is refused and raised once.
  rt::Value deep = jsonToValue(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'));
  EXPECT_TRUE(deep.isArray());
  std::size_t before = raised.records.size();
  EXPECT_TRUE(jsonToValue(std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']')).isNil());
  EXPECT_EQ(raised.records.size(), before + 1);
}

}  // namespace
}  // namespace web
