/*
 * Drives the pull-down and pop-up menus with scripted keys in a screen fixture and checks the
 * chosen number, the drawn rows and colours, hot-character marking and the remembered pop-up
 * choice. Menus open at row 2, column 10 unless a test sets otherwise.
 */
#include "lib/menus/pull_down_menu.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/menus/pop_up_menu.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace menus {
namespace {

using ui::testing::DialogFolderFixture;
using ui::testing::kLook;
using ui::testing::ScreenFixture;

// Terminal escape sequences for Up and Down, in the form the fixture reads from its key script.
const std::string kUp = "\x1b[A", kDown = "\x1b[B";

// A nil hot position makes menuItems take the hot character from the "&" in the text.
rt::Value item(const char* text, rt::Value enabled = rt::Value(true), const char* routine = "") {
  return rt::Value::array({rt::Value(text), enabled, rt::Value(), rt::Value(routine)});
}

// Five items, the third a separator.
rt::Value fiveItems() {
  // Each text is 8 columns once its "&" is removed, so the window spans columns 10 to 19.
  return rt::Value::array({item("&Incluir "), item("&Alterar "), item("-       "), item("&Excluir "), item("&Sair    ")});
}

int run(const rt::Value& items, int current, bool wrap = false) {
  // The wrap setting holds only for the duration of this call.
  rt::ScopedSetting w(rt::SetId::Wrap, rt::Value(wrap));
  MenuRequest r;
  r.top = 2;
  r.left = 10;
  r.items = menuItems(items);
  r.current = current;
  return pullDownMenu(r);
}

TEST(PullDownMenu, Keys) {
  struct Case {
    const char* name;
    std::string keys;
    int current;
    bool wrap;
    int chosen;
  } cases[] = {
      {"Down skips the separator", kDown + "\r", 2, false, 4},
      {"Up skips the separator", kUp + "\r", 4, false, 2},
      {"Down on the last stays without wrap", kDown + "\r", 5, false, 5},
      {"Down on the last wraps to the first", kDown + "\r", 5, true, 1},
      {"Up on the first wraps to the last", kUp + "\r", 1, true, 5},
      {"Home and End", "\x1b[F\x1b[H\r", 3, false, 1},
      {"a hot letter chooses at once", "e", 1, false, 4},
      {"hot letters in either case", "S", 1, false, 5},
      {"Space chooses", kDown + " ", 1, false, 2},
      {"Esc leaves", "\x1b", 1, false, 0},
      {"Left leaves for the neighbour menu", "\x1b[D", 1, false, 0},
  };
  for (const auto& c : cases) {
    ScreenFixture f(c.keys);
    // A fresh fixture for each case gives it its own key script.
    EXPECT_EQ(run(fiveItems(), c.current, c.wrap), c.chosen) << c.name;
  }
}

TEST(PullDownMenu, DisabledItemsCannotBeChosen) {
  rt::Value items = rt::Value::array({item("&Incluir "), item("&Alterar ", rt::Value(false)), item("&Sair    ")});
  // "a" matches only the disabled Alterar, Down moves onto it and Enter is ignored there, so only
  // Esc ends the menu.
  ScreenFixture f("a" + kDown + "\r\x1b");
  EXPECT_EQ(run(items, 1), 0);  // the hot letter and Enter on Alterar do nothing
  // The routine is not registered, so this item counts as disabled even though its enabled value
  // is true.
  rt::Value unlinked = rt::Value::array({item("&Incluir "), item("&Rotina  ", rt::Value(true), "ROTINA_QUE_NAO_EXISTE()")});
  ScreenFixture g("r" + kDown + "\r\x1b");
  EXPECT_EQ(run(unlinked, 1), 0);
}

TEST(PullDownMenu, DrawsItemsSeparatorAndColours) {
  // kLook makes the fixture snapshot the screen while the menu waits, and Esc then closes the
  // menu.
  ScreenFixture f(std::string(1, kLook) + "\x1b");
  f.snapshotOnKey();
  rt::Value items = rt::Value::array({item("&Incluir "), item("-       "), item("&Alterar ", rt::Value(false))});
  run(items, 1);
  std::string text = f.snapshotText();
  auto row = [&](int n) { return text.substr(static_cast<std::size_t>(n) * 82, 80); };
  auto at = [](const std::string& s) { return rt::padRight(std::string(10, ' ') + s, 80); };
  // Row 2 is the top border, rows 3 to 5 hold the items with the separator on row 4, and row 6 is
  // the bottom border.
  EXPECT_EQ(row(2), at("\xDA" + std::string(8, '\xC4') + "\xBF"));
  EXPECT_EQ(row(3), at("\xB3Incluir \xB3"));
  EXPECT_EQ(row(4), at("\xC3" + std::string(8, '\xC4') + "\xB4"));
  EXPECT_EQ(row(5), at("\xB3" "Alterar \xB3"));
  EXPECT_EQ(row(6), at("\xC0" + std::string(8, '\xC4') + "\xD9"));
  EXPECT_EQ(f.snapshotCell(3, 11).attr, scr::colourAttr("W/N"));   // current item
  // Column 11 is the disabled item's hot position, and it still keeps the disabled colour.
  EXPECT_EQ(f.snapshotCell(5, 11).attr, scr::colourAttr("BG/W"));  // disabled
  EXPECT_EQ(f.snapshotCell(5, 12).attr, scr::colourAttr("BG/W"));
}

TEST(PullDownMenu, HotLetterColourOnEnabledItems) {
  ScreenFixture f(std::string(1, kLook) + "\x1b");
  f.snapshotOnKey();
  run(rt::Value::array({item("&Incluir "), item("A&lterar ")}), 1);
  // "A&lterar" has hotAt 1, so on row 4 column 12 takes the hot colour while column 11 keeps the
  // normal one.
  EXPECT_EQ(f.snapshotCell(4, 12).attr, scr::colourAttr("R/W"));
  EXPECT_EQ(f.snapshotCell(4, 11).attr, scr::colourAttr("N/W"));
}

TEST(HotCharacters, TheWorkedExample) {
  rt::Value options = rt::Value::array({rt::Value("Copiar para area de trabalho"), rt::Value("Anexar ao e-mail            "),
                                        rt::Value("Anexar ao e-mail (renomeado)"), rt::Value("Cancelar                    ")});
  // No option has an "&" yet, and blank and "-" start out taken. C and A are free for the first
  // two options, the third skips A to n, and "Cancelar" finds C, a, n and c taken, so it marks e.
  rt::registry().call("ECOMERCIAL", {options});
  const auto& o = options.arr();
  EXPECT_EQ(o[0].text(), "&Copiar para area de trabalho");
  EXPECT_EQ(o[1].text(), "&Anexar ao e-mail            ");
  EXPECT_EQ(o[2].text(), "A&nexar ao e-mail (renomeado)");
  EXPECT_EQ(o[3].text(), "Canc&elar                    ");
}

TEST(HotCharacters, MarkedLettersAreTakenFirstAndALastFreeCharacterIsNotUsed) {
  // The first pass takes A from "&Arquivo", so "Abrir" gets b and the array option "Arbor" gets r.
  rt::Value options = rt::Value::array({rt::Value("Abrir"), rt::Value("&Arquivo"), rt::Value("AB"), rt::Value::array({rt::Value("Arbor"), rt::Value(true)})});
  markHotCharacters(options);
  EXPECT_EQ(options.arr()[0].text(), "A&brir");
  EXPECT_EQ(options.arr()[1].text(), "&Arquivo");
  EXPECT_EQ(options.arr()[2].text(), "AB");  // B is taken, and only the last position was free
  EXPECT_EQ(options.arr()[3].arr()[0].text(), "A&rbor");
}

TEST(PopUpMenu, RemembersTheLastChoiceInTheSettingsFile) {
  // First run: Down then Enter chooses Dois; second run: Enter alone.
  DialogFolderFixture d(kDown + "\r" + "\r");
  rt::Value options = rt::Value::array({rt::Value("Um  "), rt::Value("Dois"), rt::Value("Tres")});
  PopMenuRequest r;
  r.options = options;
  r.top = 5;
  r.left = 10;
  r.remember = true;
  EXPECT_EQ(popUpMenu(r), 2);
  EXPECT_EQ(cfg::readSetting("POPMENU"), std::optional<std::string>("2"));
  EXPECT_EQ(popUpMenu(r), 2);  // Enter at once: the menu opened on the remembered option
}

TEST(PopUpMenu, RunsAnOptionsActionAndRestoresTheScreen) {
  ScreenFixture f("\r");
  // Fills the screen so the restored screen can be compared with the saved copy.
  f.fillPattern();
  const std::string before = scr::screen().saveAll();
  rt::variables().erase("NPOPTESTE");
  rt::Value options = rt::Value::array({rt::Value::array({rt::Value("Marcar"), rt::Value(true), rt::Value(), rt::Value("NPOPTESTE := 7")})});
  PopMenuRequest r;
  r.options = options;
  r.top = 5;
  r.left = 10;
  // The option's fourth field is an expression that assigns NPOPTESTE; restore is left false, yet
  // popUpMenu still puts the whole screen back.
  EXPECT_EQ(popUpMenu(r), 1);
  EXPECT_EQ(rt::variables().get("NPOPTESTE").intOr(0), 7);
  EXPECT_EQ(scr::screen().saveAll(), before);
  rt::variables().erase("NPOPTESTE");
}

}  // namespace
}  // namespace menus
