// SAVEAREA / RESTAREA around closing, rebuilding and reopening a table.
#include "lib/tables/area_snapshot.h"

#include <gtest/gtest.h>

#include "lib/tables/files_test_support.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace tables {
namespace {

// Each test runs in a DataFolder whose folder `dir` holds RIITEM. Tables are created and opened
// there by bare name.
class Snapshot : public testing::DataFolder {
 protected:
  // Opens RIITEM with its own index as order 1 and returns the area openTable chose.
  ts::WorkArea& openWithIndex() {
    OpenOptions o;
    o.indexes = {"RIITEM"};
    o.order = 1;
    const int area = openTable("RIITEM", o);
    return *ts::store().area(area);
  }
  // The table rebuilt with the same data under the same name, as a structure change leaves it.
  void rebuild() {
    // The rebuilt CODIGO is 10 wide, and the restore test checks that width to tell the new table
    // from the old. DATA is left blank.
    ASSERT_TRUE(ts::store().create("TM1", {{"CODIGO", 'C', 10, 0}, {"QTD", 'N', 6, 0}, {"DATA", 'D', 8, 0}}));
    ASSERT_TRUE(ts::store().open({"TM1", "TM1", ts::OpenMode::Exclusive}));
    // The alias OLD keeps the source apart from TM1 while both are open.
    ASSERT_TRUE(ts::store().open({"RIITEM", "OLD", ts::OpenMode::Exclusive}));
    ts::WorkArea* from = ts::store().area(ts::store().areaOf("OLD"));
    ts::WorkArea* to = ts::store().area(ts::store().areaOf("TM1"));
    for (from->goTop(); !from->eof(); from->skip()) {
      to->appendBlank();
      to->fieldPut("CODIGO", from->fieldGet("CODIGO"));
      to->fieldPut("QTD", from->fieldGet("QTD"));
    }
    // Both tables are closed before the files are swapped, and the copy then takes the old name.
    ts::store().closeAll();
    std::filesystem::remove(dir / "RIITEM.DBF");
    std::filesystem::rename(dir / "TM1.DBF", dir / "RIITEM.DBF");
    ASSERT_TRUE(ts::store().open({"RIITEM", "", ts::OpenMode::Exclusive}));
    ts::store().area()->reindex();  // no index open: a fresh one is made below
    ts::IndexRequest index;
    index.file = "RIITEM";
    index.key = "CODIGO";
    // The new index has the name the snapshot saved, so restoreArea reopens it by that name.
    ASSERT_TRUE(ts::store().area()->createIndex(index));
    ts::store().closeAll();
  }
};

// One saved area is checked value by value, then through the registered routine's list form and
// back.
TEST_F(Snapshot, TwelveValuesOfAnOpenArea) {
  ts::WorkArea& a = openWithIndex();
  a.goTo(3);
  a.lockRecord(3);
  a.setFilter("QTD > 1");
  auto s = saveArea("riitem.dbf");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->area, a.number());
  EXPECT_EQ(s->fileName, "RIITEM");
  EXPECT_EQ(s->alias, "RIITEM");
  EXPECT_EQ(s->areaInside, a.number());
  EXPECT_TRUE(s->selected);
  EXPECT_EQ(s->position, 3);
  EXPECT_EQ(s->lockedRecords, std::vector<long long>{3});
  EXPECT_EQ(s->filter, "QTD > 1");
  EXPECT_EQ(s->indexNames, std::vector<std::string>{"RIITEM"});
  EXPECT_EQ(s->activeOrder, 1);
  EXPECT_EQ(s->driver, "DBFNTX");
  EXPECT_EQ(s->folder, std::filesystem::canonical(dir.path()).string());
  EXPECT_NE(ts::store().areaOf("RIITEM"), 0);  // not closed unless asked
  // The list form callers get by name has the twelve values in order, and reads back.
  rt::Value list = rt::registry().call("SAVEAREA", {rt::Value("RIITEM")});
  ASSERT_EQ(list.arr().size(), 12u);
  // Element 5 of the list is the position, here record 3.
  EXPECT_EQ(list.arr()[5].asInt(), 3);
  auto back = AreaSnapshot::fromValue(list);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->indexNames, s->indexNames);
  EXPECT_EQ(back->folder, s->folder);
}

// Nothing open: saveArea gives nothing, the routine gives an empty array, and neither restore path
// opens the table.
TEST_F(Snapshot, NothingSavedForATableNotOpen) {
  EXPECT_FALSE(saveArea("RIITEM").has_value());
  EXPECT_TRUE(rt::registry().call("SAVEAREA", {rt::Value("RIITEM")}).arr().empty());
  restoreArea(std::nullopt);  // does nothing
  rt::registry().call("RESTAREA", {rt::Value::array()});
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0);
}

// Each case puts the area in one position state, saves with closing, rebuilds the table, and
// restores while another table is current in the next area.
TEST_F(Snapshot, RestoresAfterCloseRebuildAndReopen) {
  struct Case {
    const char* name;
    std::function<void(ts::WorkArea&)> place;
    long long position;
    std::function<void(ts::WorkArea&)> check;
  };
  const Case cases[] = {
      {"record", [](ts::WorkArea& a) { a.goTo(4); }, 4,
       [](ts::WorkArea& a) {
         EXPECT_EQ(a.recNo(), 4u);
         EXPECT_FALSE(a.bof());
         EXPECT_FALSE(a.eof());
       }},
      {"end of file", [](ts::WorkArea& a) { a.goBottom(); a.skip(1); }, 0,
       [](ts::WorkArea& a) { EXPECT_TRUE(a.eof()); }},
      {"beginning of file", [](ts::WorkArea& a) { a.goTop(); a.skip(-1); }, -1,
       [](ts::WorkArea& a) {
         EXPECT_TRUE(a.bof());
         // After goTop and skip(-1), the record is the first in index order, with code "A".
         EXPECT_EQ(rt::rtrim(a.fieldGet("CODIGO").text()), "A");  // first in index order
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ts::WorkArea& a = openWithIndex();
    const int area = a.number();
    c.place(a);
    // Record 2 is locked in every case, so each case checks that locks come back.
    a.lockRecord(2);
    auto s = saveArea("RIITEM", true);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->position, c.position);
    // Saving with close leaves no area under the alias.
    EXPECT_EQ(ts::store().areaOf("RIITEM"), 0);
    rebuild();
    // Another table is current when the snapshot comes back, in another area: it stays open,
    // and the table returns to its own area.
    ASSERT_TRUE(ts::store().create("OUTRA", {{"X", 'C', 1, 0}}));
    // Selecting area + 1 puts OUTRA right after the saved area, leaving the saved area itself
    // free.
    ts::store().select(area + 1);
    ASSERT_TRUE(ts::store().open({"OUTRA", "", ts::OpenMode::Shared, false}));
    restoreArea(s);
    EXPECT_EQ(ts::store().areaOf("OUTRA"), area + 1);
    ASSERT_EQ(ts::store().areaOf("RIITEM"), area);
    ts::WorkArea& back = *ts::store().area(area);
    EXPECT_EQ(back.order(), 1);
    EXPECT_EQ(back.orderName(1), "RIITEM");
    // Exactly the one saved lock is held again.
    EXPECT_EQ(back.lockedRecords(), std::vector<std::uint32_t>{2});
    EXPECT_EQ(back.structure()[0].length, 10);  // the rebuilt table, not the old one
    c.check(back);
    ts::store().closeAll();
  }
}

// With OUTRA in the saved area number, RIITEM reopens elsewhere and OUTRA stays put.
TEST_F(Snapshot, AnOccupiedAreaIsNotTakenOver) {
  ts::WorkArea& a = openWithIndex();
  const int area = a.number();
  auto s = saveArea("RIITEM", true);
  ASSERT_TRUE(s.has_value());
  ASSERT_TRUE(ts::store().create("OUTRA", {{"X", 'C', 1, 0}}));
  ts::store().select(area);
  ASSERT_TRUE(ts::store().open({"OUTRA", "", ts::OpenMode::Shared, false}));
  restoreArea(s);
  EXPECT_EQ(ts::store().areaOf("OUTRA"), area);
  EXPECT_NE(ts::store().areaOf("RIITEM"), 0);
}

}  // namespace
}  // namespace tables
