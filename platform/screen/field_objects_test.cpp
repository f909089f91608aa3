// Input fields as GET objects: made by GETNEW, changed through their variables, read by
// READMODAL with their entry conditions and validations called with the field's object.
#include "platform/screen/field_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace scr {
namespace {

struct FieldObjectsTest : ::testing::Test {
  MemoryBackend* mem = nullptr;
  void SetUp() override {
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    screen().reset(std::move(b));
    for (const char* n : {"A", "B", "C"}) rt::variables().set(n, rt::Value(rt::lower(n) + rt::lower(n)));
  }
  void TearDown() override {
    screen().reset(std::make_unique<MemoryBackend>());
    for (const char* n : {"A", "B", "C"}) rt::variables().erase(n);
  }
};

TEST_F(FieldObjectsTest, GetNewMakesAFieldWhoseVariablesDescribeIt) {
  rt::Value g = rt::registry().call("GETNEW", {rt::Value(3), rt::Value(7), rt::Value(), rt::Value("A"), rt::Value("@!"),
                                              rt::Value("W/B,N/W")});
  EXPECT_EQ(rt::send(g, "ClassName").text(), "GET");
  EXPECT_EQ(rt::send(g, "ROW").asInt(), 3);
  EXPECT_EQ(rt::send(g, "Name").text(), "A");
  rt::assignMember(g, "HideInput", rt::Value(true));
  std::optional<Field> f = fieldOf(g);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->row, 3);
  EXPECT_EQ(f->col, 7);
  EXPECT_EQ(f->name, "A");
  EXPECT_EQ(f->picture, "@!");
  EXPECT_EQ(f->colour, "W/B,N/W");
  EXPECT_TRUE(f->hidden);
  EXPECT_FALSE(fieldOf(rt::Value("A")));
}

TEST_F(FieldObjectsTest, ReadModalHonoursTheConditionsGivenAsBlocks) {
  rt::Array list{newFieldObject(1, 0, "A"), newFieldObject(2, 0, "B"), newFieldObject(3, 0, "C")};
  std::string entered;
  // B is skipped: its entry condition, called with its object, says no.
  rt::assignMember(list[1], "PreBlock", rt::Value::block("{|g| .F.}", [&](std::span<rt::Value> a) {
                     entered += rt::send(a[0], "NAME").text();
                     return rt::Value(false);
                   }));
  // C must begin with "z".
  rt::assignMember(list[2], "PostBlock", rt::Value::block("{|g| ...}", [](std::span<rt::Value>) {
                     return rt::Value(rt::variables().get("C").text().starts_with("z"));
                   }));
  // "x" Enter in A; "q" Enter in C is refused; Home "z" Enter is taken and ends the read.
  mem->feed("x\rq\r\x1b[Hz\r");
  rt::Value args[] = {rt::Value::array(list)};
  EXPECT_TRUE(rt::registry().call("READMODAL", args).logical());
  EXPECT_EQ(entered, "B");
  EXPECT_EQ(rt::variables().get("A").text(), "xa");
  EXPECT_EQ(rt::variables().get("B").text(), "bb");
  EXPECT_EQ(rt::variables().get("C").text(), "zc");
  EXPECT_EQ(screen().rowText(3), rt::padRight("zc", 80));
}

TEST_F(FieldObjectsTest, ReadModalStartsAtTheFieldAskedForAndSkipsWhatIsNotAField) {
  rt::Value list = rt::Value::array({newFieldObject(1, 0, "A"), rt::Value("nada"), newFieldObject(3, 0, "C")});
  mem->feed("w\r");
  rt::Value args[] = {list, rt::Value(3)};
  EXPECT_TRUE(rt::registry().call("READMODAL", args).logical());
  EXPECT_EQ(rt::variables().get("A").text(), "aa");
  EXPECT_EQ(rt::variables().get("C").text(), "wc");
  rt::Value empty[] = {rt::Value::array()};
  EXPECT_FALSE(rt::registry().call("READMODAL", empty).logical());
}

}  // namespace
}  // namespace scr
