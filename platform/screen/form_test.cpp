/*
 * Tests for Form and EditBuffer: each test builds a Form over its own Table of variables (or over
 * the run-time variables), queues terminal key bytes in the MemoryBackend, calls read(), and then
 * checks the assigned values, the screen rows and the ReadResult. read() runs until the queued
 * keys end it, so state during the read is captured by F2 hot keys bound to lambdas. Table-driven
 * tests call SetUp() again for each case, so every case starts with a fresh backend and default
 * settings. Most cases also check that no key is left unread.
 */
#include "platform/screen/form.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/runtime/error.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace scr {
namespace {

// Keys as a terminal sends them (the headless input reads these bytes).
const std::string kEnter = "\r", kEsc = "\x1b", kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C",
                  kLeft = "\x1b[D", kHomeK = "\x1b[H", kEndK = "\x1b[F", kInsK = "\x1b[2~", kDelK = "\x1b[3~",
                  kPgUpK = "\x1b[5~", kPgDnK = "\x1b[6~", kBs = "\x7f", kCtrlYK = "\x19", kCtrlUK = "\x15",
                  kTabK = "\t", kShTab = "\x1b[Z", kCtrlWK = "\x17", kF2 = "\x1bOQ";

// A form's own variable table, so the tests see exactly what the form assigned.
class Table : public FormVariables {
 public:
  // Names are upper-cased on the way in and out, which gives the case-blind lookup FormVariables
  // requires ("x" finds "X"). An unknown name yields a nil value.
  rt::Value get(std::string_view name) const override {
    auto it = values.find(rt::upper(name));
    return it == values.end() ? rt::Value() : it->second;
  }
  // Every call counts, even one storing an equal value. A zero count proves the form never
  // assigned, as in the bad-date and no-enterable-field tests.
  void set(std::string_view name, rt::Value v) override {
    values[rt::upper(name)] = std::move(v);
    ++assignments;
  }
  std::map<std::string, rt::Value> values;
  int assignments = 0;
};

// `mem` points into the backend that screen() owns; it stays valid only until the next reset(),
// which SetUp and TearDown both do.
struct FormTest : ::testing::Test {
  MemoryBackend* mem = nullptr;
  Table vars;
  void SetUp() override {
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    screen().reset(std::move(b));
    // Settings are process-wide: without the reset, a case's SET EXIT, CONFIRM or INSERT would
    // leak into the next one. With SET EPOCH 1940, two-digit years 00–39 read as 2000–2039, so
    // "25" becomes 2025.
    rt::settings().reset();
    rt::settings().set(rt::SetId::Epoch, rt::Value(1940));
  }
  void TearDown() override {
    screen().reset(std::make_unique<MemoryBackend>());
    rt::settings().reset();
  }
  // The bytes are queued before read() starts; the read consumes them as keys and blocks on
  // nothing else.
  void type(const std::string& keys) { mem->feed(keys); }
  std::string row(int r) const { return screen().rowText(r); }
  // A whole screen row: blanks, `text` at `col`, blanks to the end.
  static std::string rowWith(int col, const std::string& text) {
    // Rows are compared whole, 80 columns wide, so stray writes elsewhere on the row also fail the
    // check.
    return rt::padRight(std::string(static_cast<std::size_t>(col), ' ') + text, 80);
  }
};

rt::Value num(double v, int dec) { return rt::Value(rt::Number(v, dec)); }
rt::Value date(int y, int m, int d) { return rt::Value(rt::Date::fromYmd(y, m, d)); }

// One field at (5, 10): what the keys make of the value, and how the field shows afterwards.
TEST_F(FormTest, OneFieldEditsByPictureAndKeys) {
  struct Case {
    const char* name;
    rt::Value value;
    std::string picture;
    std::string keys;
    rt::Value expected;
    std::string shown;  // the field's cells after the read
  } cases[] = {
      {"overwrite", "abc   ", "", "xy" + kEnter, "xyc   ", "xyc   "},
      {"insert toggled by Ins", "abc   ", "", kInsK + "x" + kEnter, "xabc  ", "xabc  "},
      {"upper-case function", "      ", "@!", "ação"_cp850.str() + kEnter, "AÇÃO  "_cp850, "AÇÃO  "_cp850},
      {"A takes letters only", "   ", "AAA", "a1b" + kEnter, "ab ", "ab "},
      {"9 takes digits only", "   ", "999", "1x2" + kEnter, "12 ", "12 "},
      {"N letters and digits", "   ", "NNN", "a-1" + kEnter, "a1 ", "a1 "},
      {"! upper-cases one position", "   ", "!XX", "abc", "Abc", "Abc"},
      {"literals not stored with R", "      ", "@R 999-999", "123456", "123456", "123-456"},
      {"literals stored without R", "       ", "999-999", "123456", "123-456", "123-456"},
      {"typing past the end leaves", "ab", "", "xy", "xy", "xy"},
      {"End then type", "abc   ", "", kEndK + "d" + kEnter, "abcd  ", "abcd  "},
      {"Del at the start", "abc   ", "", kDelK + kEnter, "bc    ", "bc    "},
      {"BackSpace", "abc   ", "", kRight + kRight + kBs + kEnter, "ac    ", "ac    "},
      {"Left and Home", "abc", "", kEndK + kLeft + "x" + kHomeK + "y" + kEnter, "yxc", "yxc"},
      {"Ctrl+Y blanks to the end", "abcdef", "", kRight + kCtrlYK + kEnter, "a     ", "a     "},
      {"Ctrl+U undoes", "abc", "", "xy" + kCtrlUK + kEnter, "abc", "abc"},
      {"K clears on the first key", "abc   ", "@K", "x" + kEnter, "x     ", "x     "},
      {"K: a cursor key first keeps it", "abc   ", "@K", kRight + "x" + kEnter, "axc   ", "axc   "},
      {"S scrolls, shown from the start", "abcdef", "@S3", kEndK + "x", "abcdex", "abc"},
      {"number: typing clears it", num(5, 0), "", "123" + kEnter, num(123, 0), "       123"},
      {"number: minus sign", num(5, 0), "999", "-7" + kEnter, num(-7, 0), " -7"},
      {"number: decimal point", num(12.5, 2), "999.99", "7.25", num(7.25, 2), "  7.25"},
      {"number: one decimal typed", num(0, 2), "999.99", "3.5" + kEnter, num(3.5, 2), "  3.50"},
      {"number: thousands", num(0, 2), "999,999.99", "1234" + kEnter, num(1234, 2), "  1,234.00"},
      {"number: European marks", num(1234.5, 2), "@E 999,999.99", "42,5" + kEnter, num(42.5, 2), "     42,50"},
      {"number: a cursor key first keeps it", num(15, 0), "999", kRight + kRight + "9", num(19, 0), " 19"},
      {"number: Z shows zero blank", num(0, 0), "@Z 999", kEnter, num(0, 0), "   "},
      {"date typed in the date format", date(2024, 3, 15), "", "010225", date(2025, 2, 1), "01/02/25"},
      {"date: two-digit year by the epoch", date(2024, 3, 15), "", "0101" + kEnter, date(2024, 1, 1), "01/01/24"},
      {"date emptied", date(2024, 3, 15), "", kCtrlYK + kEnter, rt::Value(rt::Date()), "  /  /  "},
      {"logical S is true", rt::Value(false), "", "s", rt::Value(true), "T"},
      {"logical Y picture", rt::Value(true), "Y", "n", rt::Value(false), "N"},
      {"logical ignores other letters", rt::Value(false), "", "x" + kEnter, rt::Value(false), "F"},
  };
  // Cases without Enter still end: typing past the last position leaves the field like Enter, and
  // Enter on the only field ends the read.
  for (const auto& c : cases) {
    SetUp();
    vars.values.clear();
    vars.values["X"] = c.value;
    Form form(vars);
    form.add(5, 10, "x", c.picture);
    type(c.keys);
    ReadResult r = form.read();
    // The decimals are also compared explicitly below, so 123 with 0 decimals is not confused with
    // 123.00.
    EXPECT_TRUE(vars.values["X"].sameAs(c.expected)) << c.name << ": " << rt::Value(vars.values["X"]).typeLetter();
    if (vars.values["X"].isNumber() && c.expected.isNumber()) {
      EXPECT_EQ(vars.values["X"].num().value, c.expected.num().value) << c.name;
      EXPECT_EQ(vars.values["X"].num().decimals, c.expected.num().decimals) << c.name;
    }
    // After the read the field is shown unselected from its variable, not from the buffer: "@S3"
    // over "abcdex" shows only the window "abc".
    EXPECT_EQ(row(5), rowWith(10, c.shown)) << c.name;
    EXPECT_FALSE(r.escaped) << c.name;
    EXPECT_EQ(screen().nextKey(), 0) << c.name << ": keys left over";
  }
}

// "310225" fills the field and tries to leave: 31/02 does not exist, so leave() rings and refuses
// (bell 1). Each Enter repeats this (bells 2 and 3). Esc then restores the original without
// assigning, because the variable never changed.
TEST_F(FormTest, DateThatDoesNotExistKeepsTheCursorUntilEsc) {
  vars.values["D"] = date(2024, 3, 15);
  Form form(vars);
  form.add(2, 0, "d");
  type("310225" + kEnter + kEnter + kEsc);
  ReadResult r = form.read();
  EXPECT_TRUE(r.escaped);
  EXPECT_EQ(r.exitKey, key::kEsc);
  EXPECT_TRUE(vars.values["D"].sameAs(date(2024, 3, 15)));
  EXPECT_EQ(vars.assignments, 0);
  EXPECT_EQ(row(2), rowWith(0, "15/03/24"));
  EXPECT_EQ(mem->bells(), 3);  // the last digit typed, then each Enter on the bad date
}

// Eight digits fill the dd/mm/yyyy field, and filling it ends the read with no Enter.
TEST_F(FormTest, CenturyDateFormat) {
  rt::settings().set(rt::SetId::DateFormat, rt::Value("dd/mm/yyyy"));
  vars.values["D"] = rt::Value(rt::Date());
  Form form(vars);
  form.add(0, 0, "d");
  type("24121999");
  form.read();
  EXPECT_TRUE(vars.values["D"].sameAs(date(1999, 12, 24)));
  EXPECT_EQ(row(0), rowWith(0, "24/12/1999"));
}

// Three fields A, B, C of three characters: where the keys land and how the read ends.
TEST_F(FormTest, MovesBetweenFieldsAndEnds) {
  struct Case {
    const char* name;
    bool exitAtEdge;
    std::string keys;
    std::string a, b, c;
    int exitKey;
    bool escaped;
  } cases[] = {
      {"Enter through all ends", false, "1" + kEnter + "2" + kEnter + "3" + kEnter, "1..", "2..", "3..", key::kEnter, false},
      {"Down and Up", false, kDown + "2" + kUp + "1" + kDown + kDown + "3" + kEnter, "1..", "2..", "3..", key::kEnter, false},
      {"Tab and Shift+Tab", false, kTabK + kTabK + "3" + kShTab + "2" + kPgDnK, "...", "2..", "3..", key::kPgDn, false},
      {"Up on the first stays", false, kUp + "1" + kPgUpK, "1..", "...", "...", key::kPgUp, false},
      {"Up on the first ends with SET EXIT", true, kUp, "...", "...", "...", key::kUp, false},
      {"Down on the last stays", false, kDown + kDown + kDown + "3" + kCtrlWK, "...", "...", "3..", key::kCtrlEnd, false},
      {"Down on the last ends with SET EXIT", true, kDown + kDown + kDown, "...", "...", "...", key::kDown, false},
      {"typing past the end moves on", false, "abcd" + kPgDnK, "abc", "d..", "...", key::kPgDn, false},
      {"Ctrl+Home goes to the first", false, kDown + kDown + "\x1b[1;5H" + "1" + kPgDnK, "1..", "...", "...", key::kPgDn, false},
      {"Esc drops only the active field", false, "1" + kEnter + "2" + kEsc, "1..", "...", "...", key::kEsc, true},
  };
  // Example "typing past the end moves on": "abc" fills A and moves to B, "d" lands in B, and PgDn
  // ends the read keeping both. In "Down on the last stays", Down from C with SET EXIT off leaves
  // the cursor on C. The Ctrl+W byte arrives as key::kCtrlEnd, which is the exit key expected.
  for (const auto& c : cases) {
    SetUp();
    // Set after SetUp() because SetUp resets all settings.
    rt::settings().set(rt::SetId::Exit, rt::Value(c.exitAtEdge));
    vars.values = {{"A", "..."}, {"B", "..."}, {"C", "..."}};
    Form form(vars);
    form.add(1, 0, "A");
    form.add(2, 0, "B");
    form.add(3, 0, "C");
    type(c.keys);
    ReadResult r = form.read();
    EXPECT_EQ(vars.values["A"].text(), c.a) << c.name;
    EXPECT_EQ(vars.values["B"].text(), c.b) << c.name;
    EXPECT_EQ(vars.values["C"].text(), c.c) << c.name;
    EXPECT_EQ(r.exitKey, c.exitKey) << c.name;
    EXPECT_EQ(r.escaped, c.escaped) << c.name;
    EXPECT_EQ(screen().nextKey(), 0) << c.name << ": keys left over";
  }
}

// With SET CONFIRM on, filling A does not move on: the cursor stays on the last position, so "d"
// overwrites "c", giving "abd". Only Enter leaves.
TEST_F(FormTest, ConfirmKeepsTheCursorAtTheEnd) {
  rt::settings().set(rt::SetId::Confirm, rt::Value(true));
  vars.values = {{"A", "..."}, {"B", "..."}};
  Form form(vars);
  form.add(1, 0, "A");
  form.add(2, 0, "B");
  type("abcd" + kEnter + "x" + kEnter);
  form.read();
  EXPECT_EQ(vars.values["A"].text(), "abd");  // the last position typed over
  EXPECT_EQ(vars.values["B"].text(), "x..");
}

// "W/N,GR+/B,,,B/W" sets enhanced GR+/B and unselected B/W, which A uses because it has no colour
// of its own. B's "N/G,W+/R" gives it N/G unselected and W+/R selected. The first F2 sees A
// active; after Right and Down, the second sees B active at column 5.
TEST_F(FormTest, ActiveFieldInSelectedColourOthersUnselected) {
  screen().setColour("W/N,GR+/B,,,B/W");
  vars.values = {{"A", "aaa"}, {"B", "bbb"}};
  Form form(vars);
  form.add(1, 5, "A");
  Field& b = form.add(2, 5, "B");
  b.colour = "N/G,W+/R";
  std::vector<std::pair<Attr, Attr>> seen;  // (A's attribute, B's attribute) at each look
  std::vector<std::pair<int, int>> cursor;
  screen().bindKey(key::f(2), [&](int) {
    seen.emplace_back(screen().cell(1, 5).attr, screen().cell(2, 5).attr);
    cursor.emplace_back(screen().row(), screen().col());
  });
  type(kF2 + kRight + kDown + kF2 + kEnter);
  form.read();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(colourAttr("GR+/B"), colourAttr("N/G")));
  EXPECT_EQ(seen[1], std::make_pair(colourAttr("B/W"), colourAttr("W+/R")));
  EXPECT_EQ(cursor[0], std::make_pair(1, 5));
  EXPECT_EQ(cursor[1], std::make_pair(2, 5));
  EXPECT_EQ(screen().cell(1, 5).attr, colourAttr("B/W"));
  EXPECT_EQ(screen().cell(2, 5).attr, colourAttr("N/G"));
}

// The edit loop sets the cursor shape from SET INSERT before each key, and read() restores the
// shape it found, here None.
TEST_F(FormTest, InsertKeyTogglesTheSettingAndTheCursorShape) {
  vars.values["A"] = "abc";
  Form form(vars);
  form.add(0, 0, "A");
  std::vector<CursorShape> shapes;
  screen().bindKey(key::f(2), [&](int) { shapes.push_back(screen().cursor()); });
  screen().setCursor(CursorShape::None);
  type(kF2 + kInsK + kF2 + kInsK + kF2 + kEnter);
  form.read();
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::Normal, CursorShape::Insert, CursorShape::Normal}));
  EXPECT_EQ(screen().cursor(), CursorShape::None);  // restored
}

// Stars are drawn both while the field is active and afterwards from the variable, yet the stored
// value is the plain text.
TEST_F(FormTest, HiddenInputShowsStars) {
  vars.values["P"] = "      ";
  Form form(vars);
  Field& f = form.add(4, 2, "P");
  f.hidden = true;
  std::string during;
  screen().bindKey(key::f(2), [&](int) { during = row(4); });
  type("ab1" + kF2 + kEnter);
  form.read();
  EXPECT_EQ(vars.values["P"].text(), "ab1   ");
  EXPECT_EQ(during, rowWith(2, "***   "));
  EXPECT_EQ(row(4), rowWith(2, "***   "));
}

// With @S4 over ten characters, End puts the cursor on position 9 with offset 6, so the column is
// 0+9−6=3 and "ghij" shows. Home and Right give offset 0 and column 1.
TEST_F(FormTest, ScrollingFieldShowsTheWindowAroundTheCursor) {
  vars.values["T"] = "abcdefghij";
  Form form(vars);
  form.add(0, 0, "T", "@S4");
  std::vector<std::string> looks;
  screen().bindKey(key::f(2), [&](int) { looks.push_back(row(0).substr(0, 6) + "|" + std::to_string(screen().col())); });
  type(kF2 + kEndK + kF2 + kHomeK + kRight + kF2 + kEnter);
  form.read();
  EXPECT_EQ(looks, (std::vector<std::string>{"abcd  |0", "ghij  |3", "abcd  |1"}));
  EXPECT_EQ(row(0), rowWith(0, "abcd"));
}

// A has no entry condition, so the first settle enters it without a call. B's condition runs once
// when Down skips it and once when Up skips it.
TEST_F(FormTest, EntryConditionsSkipFieldsInTheDirectionOfTheMove) {
  vars.values = {{"A", "..."}, {"B", "..."}, {"C", "..."}};
  Form form(vars);
  form.add(1, 0, "A");
  Field& b = form.add(2, 0, "B");
  form.add(3, 0, "C");
  int calls = 0;
  b.when = FieldCheck([&](Form&, Field&) { ++calls; return false; });
  type(kDown + "c" + kUp + "a" + kPgDnK);  // down skips B to C; up from C skips B to A
  form.read();
  EXPECT_EQ(vars.values["A"].text(), "a..");
  EXPECT_EQ(vars.values["B"].text(), "...");
  EXPECT_EQ(vars.values["C"].text(), "c..");
  EXPECT_EQ(calls, 2);
}

// settle() refuses A and runs past the end with no field to return to, so read() returns before
// any key is read.
TEST_F(FormTest, NoEnterableFieldEndsTheReadAtOnce) {
  vars.values = {{"A", "."}};
  Form form(vars);
  Field& a = form.add(1, 0, "A");
  a.when = FieldCheck([](Form&, Field&) { return false; });
  ReadResult r = form.read();
  EXPECT_FALSE(r.updated);
  EXPECT_EQ(vars.assignments, 0);
}

// settle() makes B the active field before running its condition, so activeForm() sees B with a
// buffer made from its variable. Enter from A pushes 'z' and Down, which B consumes as typed. The
// later Up into B pushes nothing, so the second Up typed moves on to A.
TEST_F(FormTest, KeysPushedByAnEntryConditionActAsTyped) {
  vars.values = {{"A", ".."}, {"B", ".."}, {"C", ".."}};
  Form form(vars);
  form.add(1, 0, "A");
  Field& b = form.add(2, 0, "B");
  form.add(3, 0, "C");
  std::vector<int> enteredBy;
  std::vector<std::string> seenName;
  b.when = FieldCheck([&](Form& f, Field& field) {
    Field* active = activeForm() ? activeForm()->active() : nullptr;
    seenName.push_back(active ? active->name + "@" + std::to_string(active->row) + "," + std::to_string(active->col) + ":" +
                                    active->edit.text()
                              : "none");
    EXPECT_EQ(&f, activeForm());
    enteredBy.push_back(field.enterKey);
    if (field.enterKey == key::kEnter) {  // a drop-down's way: type a value and move on
      screen().pushKey('z');
      screen().pushKey(key::kDown);
    }
    return true;
  });
  type("a" + kEnter + "c" + kUp + kUp + "x" + kPgDnK);
  form.read();
  EXPECT_EQ(vars.values["A"].text(), "x.");  // Up from C went through B (Up pushes nothing) to A
  EXPECT_EQ(vars.values["B"].text(), "z.");
  EXPECT_EQ(vars.values["C"].text(), "c.");
  EXPECT_EQ(enteredBy, (std::vector<int>{key::kEnter, key::kUp}));
  EXPECT_EQ(seenName, (std::vector<std::string>{"B@2,0:..", "B@2,0:z."}));
}

// "x" Enter assigns "x  " and is refused; PgDn retries the same value and is refused too. The
// buffer is rebuilt at cursor position 1, so "y" makes "xy ", which passes.
TEST_F(FormTest, ValidationKeepsTheCursorUntilItHolds) {
  vars.values = {{"A", "   "}, {"B", "   "}};
  Form form(vars);
  Field& a = form.add(1, 0, "A");
  form.add(2, 0, "B");
  std::vector<std::string> validated;
  a.valid = FieldCheck([&](Form& f, Field& field) {
    std::string v = f.variables().get(field.name).text();  // assigned before the validation
    validated.push_back(v);
    return rt::alltrim(v).size() >= 2;
  });
  type("x" + kEnter + kPgDnK + "y" + kEnter + "b" + kEsc);
  ReadResult r = form.read();
  EXPECT_EQ(validated, (std::vector<std::string>{"x  ", "x  ", "xy "}));
  EXPECT_EQ(vars.values["A"].text(), "xy ");
  EXPECT_EQ(vars.values["B"].text(), "   ");  // Esc dropped it, and ran no validation
  EXPECT_TRUE(r.updated);
  EXPECT_TRUE(r.escaped);
}

// leave() assigns "no " before the validation refuses it, so Esc must compare against the value
// from entry and set "ok " back.
TEST_F(FormTest, EscAfterARefusedValuePutsTheValueBack) {
  vars.values = {{"A", "ok "}};
  Form form(vars);
  Field& a = form.add(1, 0, "A");
  a.valid = FieldCheck([](Form& f, Field& field) { return f.variables().get(field.name).text() == "ok "; });
  type("no" + kEnter + kEsc);
  ReadResult r = form.read();
  EXPECT_TRUE(r.escaped);
  EXPECT_EQ(vars.values["A"].text(), "ok ");
  EXPECT_EQ(row(1), rowWith(0, "ok "));
}

// The rewritten value shows because the field is redisplayed from its variable once the read
// leaves it.
TEST_F(FormTest, ValidationMayRewriteTheValue) {
  vars.values = {{"A", "     "}};
  Form form(vars);
  Field& a = form.add(1, 0, "A");
  a.valid = FieldCheck([&](Form& f, Field& field) {
    f.variables().set(field.name, rt::padLeft(rt::alltrim(f.variables().get(field.name).text()), 5, '0'));
    return true;
  });
  type("12" + kEnter);
  form.read();
  EXPECT_EQ(vars.values["A"].text(), "00012");
  EXPECT_EQ(row(1), rowWith(0, "00012"));
}

// Expression texts go through the installed expression compiler; a stand-in compiler that
// knows two texts shows that they are compiled once and evaluated at every use.
TEST_F(FormTest, ConditionsAsExpressionTextsAndBlocks) {
  int compiled = 0;
  rt::installExpressionCompiler([&](std::string_view text) -> rt::CompiledExpression {
    ++compiled;
    std::string t(text);
    if (t == "OK") return [] { return rt::variables().get("OK"); };
    if (t == "NUMBER") return [] { return rt::Value(1); };
    return {};
  });
  rt::variables().set("A", "..");
  rt::variables().set("B", "..");
  rt::variables().set("OK", false);
  Form form;  // over the run-time variables, which expression texts read
  Field& a = form.add(1, 0, "A");
  Field& b = form.add(2, 0, "B");
  a.valid = FieldCheck::expression("OK");
  b.when = FieldCheck::block(rt::Value::block("{|| OK}", [](std::span<rt::Value>) { return rt::variables().get("OK"); }));
  b.valid = FieldCheck::expression("NUMBER");  // not a logical: holds
  screen().bindKey(key::f(2), [](int) { rt::variables().set("OK", true); });
  type("a" + kEnter + kF2 + kEnter + "b" + kEnter);
  form.read();
  EXPECT_EQ(rt::variables().get("A").text(), "a.");
  EXPECT_EQ(rt::variables().get("B").text(), "b.");
  EXPECT_EQ(compiled, 2);
  EXPECT_EQ(a.valid.text(), "OK");
  // The compiler and the run-time variables are process-wide and outlive the fixture, so they are
  // cleared by hand.
  rt::installExpressionCompiler(nullptr);
  for (const char* n : {"A", "B", "OK"}) rt::variables().erase(n);
}

// The block's third argument is the active field's variable name. The edit loop notices the
// variable changed during the wait, rebuilds the buffer (dropping the typed "9") and marks the
// field changed, which sets `updated`.
TEST_F(FormTest, HotKeysRunWithTheFieldsNameAndMayAssignIt) {
  vars.values = {{"CODIGO", "    "}, {"NOME", "    "}};
  Form form(vars);
  form.add(1, 0, "CODIGO");
  form.add(2, 0, "NOME");
  std::string readVar;
  screen().setKey(key::f(2), rt::Value::block("{|p, l, v| lookup}", [&](std::span<rt::Value> args) {
    readVar = args.size() > 2 && args[2].isText() ? args[2].text() : "?";
    Form* f = activeForm();
    f->variables().set(readVar, "0042");
    return rt::Value();
  }));
  type("9" + kF2 + kEnter + kEnter);
  ReadResult r = form.read();
  EXPECT_EQ(readVar, "CODIGO");
  EXPECT_EQ(vars.values["CODIGO"].text(), "0042");
  EXPECT_EQ(row(1), rowWith(0, "0042"));
  EXPECT_TRUE(r.updated);
  EXPECT_EQ(activeVariableName(), "");
}

// The same form is read twice; `changed` is cleared each time a field is entered. Cursor moves
// alone leave it false, but retyping an equal letter sets it.
TEST_F(FormTest, UpdatedOnlyWhenAFieldWasEdited) {
  vars.values = {{"A", "ab"}, {"B", "cd"}};
  Form form(vars);
  form.add(1, 0, "A");
  form.add(2, 0, "B");
  type(kRight + kLeft + kEnter + kEnter);
  EXPECT_FALSE(form.read().updated);
  EXPECT_FALSE(form.fields()[0].changed);
  type("a" + kEnter + kEnter);  // typed the same letter: edited, though equal
  EXPECT_TRUE(form.read().updated);
  EXPECT_TRUE(form.fields()[0].changed);
  EXPECT_FALSE(form.fields()[1].changed);
}

// endRead() during the key wait pushes key 0 to end that wait; leave() still assigns the buffer,
// so "xy." is kept.
TEST_F(FormTest, EndReadFromAHotKeyKeepsTheActiveFieldsChanges) {
  vars.values = {{"A", "..."}, {"B", "..."}};
  Form form(vars);
  form.add(1, 0, "A");
  form.add(2, 0, "B");
  screen().bindKey(key::f(2), [](int) { activeForm()->endRead(); });
  type("xy" + kF2);
  form.read();
  EXPECT_EQ(vars.values["A"].text(), "xy.");
}

// The inner read pushes its form on the reading stack, so activeVariableName() gives Q inside it.
// After it returns, the outer form, still in leave() for A, is innermost again. Once both reads
// end, the stack is empty.
TEST_F(FormTest, NestedReadsStackTheActiveForm) {
  Table inner;
  inner.values["Q"] = "  ";
  vars.values = {{"A", ".."}};
  Form outer(vars);
  Field& a = outer.add(1, 0, "A");
  std::string innerSaw, outerSawAfter;
  a.valid = FieldCheck([&](Form&, Field&) {
    Form f(inner);
    f.add(10, 0, "Q");
    Field& q = f.fields()[0];
    q.when = FieldCheck([&](Form&, Field&) { innerSaw = activeVariableName(); return true; });
    f.read();
    outerSawAfter = activeVariableName();
    return true;
  });
  type("a" + kEnter + "q" + kEnter);
  outer.read();
  EXPECT_EQ(innerSaw, "Q");
  EXPECT_EQ(outerSawAfter, "A");
  EXPECT_EQ(inner.values["Q"].text(), "q ");
  EXPECT_EQ(activeForm(), nullptr);
}

// The buffer text and width come straight from the value and picture. An S picture narrows the
// width to 4, and a number wider than its template shows stars. value() on an unchanged buffer
// returns the original: the digits without the R literals, the full "abcdef" beyond the
// three-character template, and still a memo.
TEST(EditBufferTest, BuffersAndValuesOfEachKind) {
  rt::settings().reset();
  struct Case {
    const char* name;
    rt::Value value;
    std::string picture;
    std::string buffer;
    int width;
  } cases[] = {
      {"text", "ab ", "", "ab ", 3},
      {"text, shorter template", "abcdef", "XXX", "abc", 3},
      {"text R", "12345678000195", "@R 99.999.999/9999-99", "12.345.678/0001-95", 18},
      {"scrolling", "abcdefghij", "@!S4", "ABCDEFGHIJ", 4},
      {"whole number", rt::Value(42), "", "        42", 10},
      {"number with decimals", num(-3.5, 2), "", "        -3.50", 13},
      {"field-width number", rt::Value(rt::Number(7, 1, 5)), "", "  7.0", 5},
      {"number too big", rt::Value(1234), "99", "**", 2},
      {"date", date(2001, 9, 8), "", "08/09/01", 8},
      {"empty date", rt::Value(rt::Date()), "", "  /  /  ", 8},
      {"logical", rt::Value(true), "", "T", 1},
      {"nil edits as empty text", rt::Value(), "", "", 0},
  };
  for (const auto& c : cases) {
    EditBuffer e(c.value, c.picture);
    EXPECT_EQ(e.text(), c.buffer) << c.name;
    EXPECT_EQ(e.displayWidth(), c.width) << c.name;
    EXPECT_FALSE(e.changed()) << c.name;
  }
  // Values read back unchanged keep what they were.
  EXPECT_EQ(EditBuffer("12345678000195", "@R 99.999.999/9999-99").value()->text(), "12345678000195");
  EXPECT_EQ(EditBuffer("abcdef", "XXX").value()->text(), "abcdef");
  EXPECT_EQ(EditBuffer(num(-3.5, 2), "").value()->num().value, -3.5);
  EXPECT_TRUE(EditBuffer(rt::Value::memo("m"), "").value()->isMemo());
}

}  // namespace
}  // namespace scr
