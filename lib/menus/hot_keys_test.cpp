/*
 * Checks saveHotKeys, bindHotKey and the lookup key against the ScreenFixture screen and the
 * shared variables, PADX's fillCodeField over a table of cases, and routineTrail on a made-up call
 * stack. Each test unbinds the keys and erases the variables it set, because the key table,
 * registry and variables outlive a single test.
 */
#include "lib/menus/hot_keys.h"

#include <gtest/gtest.h>

#include "lib/menus/code_field.h"
#include "lib/menus/routine_trail.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"

namespace menus {
namespace {

using ui::testing::ScreenFixture;

// A block that does nothing; only its being non-nil matters to the checks.
rt::Value block() { return rt::Value::block("{|| nada}", [](std::span<rt::Value>) { return rt::Value(); }); }

TEST(SaveHotKeys, FunctionKeysKeepTheirBindingsUnlessAllAreAsked) {
  ScreenFixture f;
  scr::Screen& s = scr::screen();
  const int keys[] = {scr::key::kF1, scr::key::f(2), scr::key::kF12, scr::key::alt('q'), scr::key::alt('x')};
  s.setKey(scr::key::kAltDown, block());  // 416: beyond the keys SETKEYS looks at (-50 to 385)
  for (int k : keys) s.setKey(k, block());
  // Called with no arguments, SETKEYS clears and keeps F1 to F12. The five pairs are all the keys
  // bound in its range.
  rt::Value saved = rt::registry().call("SETKEYS");
  ASSERT_TRUE(saved.isArray());
  EXPECT_EQ(saved.arr().size(), 5u);
  EXPECT_FALSE(s.getKey(scr::key::kF1).isNil());
  EXPECT_FALSE(s.getKey(scr::key::f(2)).isNil());
  EXPECT_FALSE(s.getKey(scr::key::kF12).isNil());
  EXPECT_TRUE(s.getKey(scr::key::alt('q')).isNil());
  EXPECT_TRUE(s.getKey(scr::key::alt('x')).isNil());
  EXPECT_FALSE(s.getKey(scr::key::kAltDown).isNil());
  // Given back on leaving.
  saveHotKeys(saved, false);
  EXPECT_FALSE(s.getKey(scr::key::alt('q')).isNil());
  // All keys: the function keys are cleared too.
  saveHotKeys({}, true, true);
  for (int k : keys) EXPECT_TRUE(s.getKey(k).isNil()) << k;
  s.setKey(scr::key::kAltDown, rt::Value());
}

TEST(BindHotKey, RoutineNamesBindOnlyWhenLinked) {
  ScreenFixture f;
  scr::Screen& s = scr::screen();
  // "MSGEXP()" is linked, so it binds with its "()" stripped. The next name is not registered and
  // leaves F6 unbound.
  bindHotKey(scr::key::f(5), rt::Value("MSGEXP()"));
  EXPECT_FALSE(s.getKey(scr::key::f(5)).isNil());
  bindHotKey(scr::key::f(6), rt::Value("ROTINA_QUE_NAO_EXISTE"));
  EXPECT_TRUE(s.getKey(scr::key::f(6)).isNil());
  bindHotKey(scr::key::f(5), rt::Value(), std::string("Tecla livre"));
  EXPECT_TRUE(s.getKey(scr::key::f(5)).isNil());
  // The message appears on row 24, the information line.
  EXPECT_EQ(f.row(24).substr(0, 11), "Tecla livre");
}

TEST(LookupKey, OnBindsTheRoutineAndOffUnbinds) {
  ScreenFixture f;
  rt::registry().add("CONSTESTE", [](std::span<rt::Value>) { return rt::Value(); });
  LookupKeyRequest r;
  r.message = "[ESC]=Cancela";
  r.key = scr::key::kAltDown;
  r.routine = "CONSTESTE";
  rt::variables().set("APSQGLOBAL", rt::Value::array({rt::Value(1)}));
  EXPECT_TRUE(lookupKeyOn(r));
  EXPECT_FALSE(scr::screen().getKey(scr::key::kAltDown).isNil());
  EXPECT_EQ(rt::variables().get("NTECLACONS").intOr(0), scr::key::kAltDown);
  EXPECT_EQ(rt::variables().get("CFUNCCONS").text(), "CONSTESTE");
  EXPECT_EQ(rt::variables().get("NCONTEXCL").intOr(-1), 0);
  EXPECT_TRUE(lookupKeyOff("[ESC]=Cancela ", scr::key::kAltDown));
  EXPECT_TRUE(scr::screen().getKey(scr::key::kAltDown).isNil());
  EXPECT_TRUE(rt::variables().get("APSQGLOBAL").arr().empty());
  // The default lookup routine belongs to host programs: without it no key is bound.
  LookupKeyRequest host;
  // The default "ConsTab" is not registered here, so key 9 stays unbound.
  lookupKeyOn(host);
  EXPECT_TRUE(scr::screen().getKey(9).isNil());
  rt::registry().remove("CONSTESTE");
  for (const char* n : {"APSQGLOBAL", "NTECLACONS", "CFUNCCONS", "LSTTPESQ", "NSTTCONS", "NCONTEXCL"}) rt::variables().erase(n);
}

CodeFill codeFill(bool allowEmpty, char fill, std::string side, bool emptyIsValid = false,
                  std::optional<int> width = std::nullopt) {
  CodeFill f;
  f.allowEmpty = allowEmpty;
  f.fill = fill;
  f.side = std::move(side);
  f.emptyIsValid = emptyIsValid;
  f.width = width;
  return f;
}

TEST(FillCodeField, Cases) {
  struct Case {
    const char* name;
    std::string value;
    CodeFill fill;
    bool result;
    std::string expected;
  } cases[] = {
      {"left with zeros", "12    ", CodeFill{}, true, "000012"},
      {"right", "12    ", codeFill(true, '*', "D"), true, "12****"},
      {"centred", "12    ", codeFill(true, '0', "C"), true, "001200"},
      {"another side leaves it", "12    ", codeFill(true, '0', "X"), true, "12    "},
      {"empty valid as is", "      ", codeFill(true, '0', "E", true), true, "      "},
      {"empty refused", "      ", codeFill(false, '0', "E"), false, "      "},
      {"a narrower width is filled back with blanks", "12    ", codeFill(true, '0', "E", false, 4), true, "0012  "},
  };
  // cases holds Case values. Each case sets cCodigo through rt::variables and names it in the
  // request. For example, "12    " trimmed to "12" and filled left to width 6 gives "000012", and
  // centred it gives "001200".
  for (auto c : cases) {
    rt::variables().set("cCodigo", rt::Value(c.value));
    c.fill.variable = "cCodigo";
    EXPECT_EQ(fillCodeField(c.fill), c.result) << c.name;
    EXPECT_EQ(rt::variables().get("cCodigo").text(), c.expected) << c.name;
  }
  rt::variables().erase("cCodigo");
}

TEST(RoutineTrail, StopsBelowARoutineNamedLikeItself) {
  // The first frame, DUZAZERO/ROTINAANTERIOR, is expected to be left out. Each of the other frames
  // is shown as "MODULE->ROUTINE(line)".
  std::vector<rt::FrameInfo> frames{{"DUZAZERO", "ROTINAANTERIOR", 10}, {"CADASTRO", "GRAVA", 42},
                                    {"CADASTRO", "MENU", 7}, {"PRINCIPAL", "MAIN", 3}};
  EXPECT_EQ(routineTrail(frames), (std::vector<std::string>{"CADASTRO->GRAVA(42)", "CADASTRO->MENU(7)", "PRINCIPAL->MAIN(3)"}));
  // With the last frame's routine name containing ROTINAANTERIOR, the expected trail shrinks to
  // its first entry.
  frames[3].routine = "XROTINAANTERIORX";
  EXPECT_EQ(routineTrail(frames), (std::vector<std::string>{"CADASTRO->GRAVA(42)"}));
  // ROTINAANTERIOR is also callable by name and returns an array.
  rt::Value byName = rt::registry().call("ROTINAANTERIOR");
  ASSERT_TRUE(byName.isArray());
}

}  // namespace
}  // namespace menus
