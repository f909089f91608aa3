/*
 * Checks paintMainScreen through what a screen fixture records: one snapshot taken while the about
 * box waits for its key, then the final rows, cell colours, the stored title, the interrupt flag
 * and the hot keys it binds. The second test turns LCONFCOR on and checks that the scheme's title
 * and screen colours replace the defaults. Keys and variables live in shared runtime state, so
 * each test clears the ones paintMainScreen sets before it ends.
 */
#include "lib/menus/main_screen.h"

#include <gtest/gtest.h>

#include "lib/menus/maker_identity.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace menus {
namespace {

using ui::testing::kLook;
using ui::testing::ScreenFixture;

// In the snapshot text each row starts 82 characters after the previous one, and its first 80
// characters are the row's cells.
std::string snapshotRow(const ScreenFixture& f, int r) { return f.snapshotText().substr(static_cast<std::size_t>(r) * 82, 80); }

TEST(MainScreen, PaintsTitleBackgroundMarkAndAboutBox) {
  ScreenFixture f(std::string(1, kLook) + "\r");
  f.snapshotOnKey();
  // Cleared first so that the later checks see only the bindings paintMainScreen makes.
  for (int k : {272, -30, 304, 302}) scr::screen().setKey(k, rt::Value());
  MainScreenRequest r;
  r.title = "Sistema de Teste";
  r.menuLine = "Arquivo  Cadastros";
  paintMainScreen(r);
  // While the about box waits for its key.
  const std::string background(80, '\xB0');
  EXPECT_EQ(snapshotRow(f, 0), rt::padCentre(" Sistema de Teste ", 80));
  EXPECT_EQ(snapshotRow(f, 1), rt::padCentre("Arquivo  Cadastros", 80));
  EXPECT_EQ(snapshotRow(f, 2), background);
  const MakerIdentity& m = maker();
  EXPECT_EQ(snapshotRow(f, 7), std::string(16, '\xB0') + "\xDA" + std::string(47, '\xC4') + "\xBF" + std::string(15, '\xB0'));
  EXPECT_EQ(snapshotRow(f, 8).substr(17, 47), rt::padCentre(m.companyName, 47));
  EXPECT_EQ(snapshotRow(f, 14).substr(16, 49), "\xB3" + std::string(47, '\xC4') + "\xB3");
  EXPECT_EQ(snapshotRow(f, 15).substr(17, 47), rt::padCentre("Web site: " + m.web, 47));
  EXPECT_EQ(snapshotRow(f, 16).substr(17, 47), rt::padCentre("e-mail: " + m.email, 47));
  // The hint is padded to 59 columns so that the 21-column mark fills the row to exactly 80.
  EXPECT_EQ(snapshotRow(f, 24), rt::padRight(" [Enter]=Continua ", 59) + makerMark());
  // Afterwards: the menu row is cleared, the bottom row keeps the mark, the title is reversed.
  EXPECT_EQ(f.row(0), rt::padCentre(" Sistema de Teste ", 80));
  EXPECT_EQ(f.row(1), std::string(80, ' '));
  EXPECT_EQ(f.row(12), background);
  EXPECT_EQ(f.row(24), std::string(59, ' ') + makerMark());
  EXPECT_EQ(makerMark(), rt::padRight("\xB3 " + m.shortName + " Inform\xA0tica", 21));
  EXPECT_EQ(f.cell(0, 0).attr, scr::colourAttr("N/BG"));
  // The 18-character title centred in 80 columns starts near column 31, so column 32 lies inside
  // the title text and takes the reversed colour, while column 0 is padding and does not.
  EXPECT_EQ(f.cell(0, 32).attr, scr::colourAttr("BG/N"));
  EXPECT_EQ(f.cell(5, 5).attr, scr::colourAttr("BG+/N"));
  EXPECT_EQ(f.cell(24, 0).attr, scr::colourAttr("N+/BG"));
  EXPECT_EQ(rt::variables().get("CTIT_SIST").text(), "Sistema de Teste");
  // The interrupt key is armed, and the free hot keys reach linked routines only.
  EXPECT_EQ(rt::variables().get("LSTTBREAK").logicalOr(false), true);
  EXPECT_FALSE(scr::screen().getKey(302).isNil());
  // Whether these keys are bound follows the registry, so the check holds whether or not the
  // routine is linked.
  EXPECT_EQ(scr::screen().getKey(272).isNil(), !rt::registry().has("RODADOS"));
  EXPECT_EQ(scr::screen().getKey(304).isNil(), !rt::registry().has("CAMPOVALOR"));
  EXPECT_EQ(scr::screen().colour().substr(0, 6), "N+/BG,");
  for (int k : {272, -30, 304, 302}) scr::screen().setKey(k, rt::Value());
  rt::variables().erase("LSTTBREAK");
}

TEST(MainScreen, TheSchemesColoursWhenLconfcorIsOn) {
  ScreenFixture f;
  rt::variables().set("LCONFCOR", rt::Value(true));
  rt::variables().set("CCORTITULO", rt::Value("W+/R"));
  rt::variables().set("CCORTELA", rt::Value("B/N"));
  MainScreenRequest r;
  r.title = "T";
  r.aboutBox = false;
  paintMainScreen(r);
  EXPECT_EQ(f.cell(0, 0).attr, scr::colourAttr("W+/R"));
  EXPECT_EQ(f.cell(0, 39).attr, scr::swapped(scr::colourAttr("W+/R")));
  EXPECT_EQ(f.cell(3, 3).attr, scr::colourAttr("B/N"));
  for (const char* n : {"LCONFCOR", "CCORTITULO", "CCORTELA", "LSTTBREAK"}) rt::variables().erase(n);
  scr::screen().setKey(302, rt::Value());
}

}  // namespace
}  // namespace menus
