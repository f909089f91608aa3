/*
 * Drives the check list with scripted keys on a test screen, then checks the options written back
 * and what the window showed. The first test toggles two options, takes a snapshot partway through
 * with the look key, ends with Tab and compares the drawn rows. The second test calls the list by
 * its registry name and ends with Esc.
 */
#include "lib/table_editor/check_list.h"

#include <gtest/gtest.h>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace tabedit {
namespace {

using ui::testing::kLook;
using ui::testing::ScreenFixture;

rt::Value option(const char* label, bool marked, const char* info = "") {
  return rt::Value::array({rt::Value(label), rt::Value(marked), rt::Value(info)});
}

TEST(CheckList, SpaceTogglesTheCurrentOptionAndTabEnds) {
  // Space marks Um. The sequence after it moves down one option, so the next Space unmarks Dois.
  // After one more move down, the look key takes a snapshot while Tres is current, and Tab ends
  // the list, so Tres is never toggled.
  ScreenFixture f(" \x1b[B \x1b[B" + std::string(1, kLook) + "\t");
  f.snapshotOnKey();
  f.fillPattern();
  const std::string before = scr::screen().saveAll();
  rt::Value options = rt::Value::array({option("Um", false), option("Dois", true, "info"), option("Tres", false),
                                        option("Quatro", false)});
  CheckListRequest r;
  r.options = options;
  r.title = "Marcar";
  r.top = 5;
  r.left = 10;
  const int freeBefore = ts::store().freeArea();
  checkList(r);
  EXPECT_EQ(ts::store().freeArea(), freeBefore);  // the work table is closed (and deleted)
  EXPECT_TRUE(options.arr()[0].arr()[1].logical());
  EXPECT_FALSE(options.arr()[1].arr()[1].logical());
  EXPECT_FALSE(options.arr()[2].arr()[1].logical());
  EXPECT_EQ(scr::screen().saveAll(), before);
  std::string text = f.snapshotText();
  // Each snapshot row starts 82 characters after the one before it, and its first 80 characters
  // are the screen row, so row(6) is the text from offset 492.
  auto row = [&](int n) { return text.substr(static_cast<std::size_t>(n) * 82, 80); };
  // Window columns 10 to 24, the list from 11 to 22: the information shows as far as it fits.
  EXPECT_EQ(row(5).substr(10, 15), "\xDA\xC4\xC4\xC4\xC4\xC4Marcar\xC4\xC4\xBF");
  EXPECT_EQ(row(6).substr(10, 15), "\xB3[X] Um       \xB3");
  EXPECT_EQ(row(7).substr(10, 15), "\xB3[ ] Dois   i \xB3");
  EXPECT_EQ(row(8).substr(10, 15), "\xB3[ ] Tres     \xB3");
  // The help line on the bottom row lists the keys. The expected literal is given as CP850 text.
  EXPECT_EQ(row(24).substr(0, 38), "[ESPAÇO]=Marca/Desmarca, [ESC/TAB]=Sai"_cp850.str());
}

TEST(CheckList, ByNameWithEsc) {
  ScreenFixture f(" \x1b");
  rt::Value options = rt::Value::array({option("Um", false)});
  // Esc ends the list as Tab does, and the toggled state is still written back into the option.
  rt::registry().call("CHECK_BOX2", {options, rt::Value("T")});
  EXPECT_TRUE(options.arr()[0].arr()[1].logical());
}

}  // namespace
}  // namespace tabedit
