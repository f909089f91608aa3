// The colour scheme from CORES.DBF tables written by python3-dbf, an independent DBF writer.
#include "lib/ini/colour_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/ui/message_box.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/variables.h"
#include "platform/screen/colour.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace ini {
namespace {

// Probes for the python dbf module; tests that build tables skip when the probe exits non-zero.
bool havePythonDbf() { return std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") == 0; }

// One record of CORES.DBF: station, CONFCOR, CORSAY, CORJAN, CORGET, FONTE; the other colours
// are "<station>" + field name, so a wrong record shows in every entry.
struct ColourRow {
  // Fields map as follows: station to ESTACAO, confirmed to CONFCOR, say/window/get to
  // CORSAY/CORJAN/CORGET, and font to FONTE.
  std::string station;
  bool confirmed;
  std::string say, window, get;
  int font;
};

// Writes a Python script into dir and runs it there to build a dBase III CORES.DBF. Values are
// pasted between single quotes, so they must not hold a quote. With withStation false the table
// has no ESTACAO field.
void writeColourTable(const testsupport::TempDir& dir, const std::vector<ColourRow>& rows, bool withStation = true) {
  std::string script =
      "import dbf\n"
      "fields = 'CONFCOR L; CORSAY C(20); CORTELA C(20); CORJAN C(20); CORGET C(20); CORALERT C(20); "
      "CORBARRA C(20); CORDEST C(20); CORTITULO C(20); CORMENU C(20); CORDESAT C(20); COROPC C(20); "
      "CORAVISO C(20); FONTE N(2,0)'\n"
      "with_station = " + std::string(withStation ? "True" : "False") + "\n"
      "if with_station: fields = 'ESTACAO C(15); ' + fields\n"
      "t = dbf.Table('CORES.DBF', fields, dbf_type='db3', codepage='cp850')\n"
      "t.open(dbf.READ_WRITE)\n"
      "def add(station, on, say, jan, get, font):\n"
      "    other = lambda f: (station[:3] + f)[:20]\n"
      "    row = (on, say, other('TELA'), jan, get, other('ALERT'), other('BARRA'), other('DEST'), other('TITULO'),\n"
      "           other('MENU'), other('DESAT'), other('OPC'), other('AVISO'), font)\n"
      "    t.append(((station,) + row) if with_station else row)\n";
  // One add call per row, so the records keep the vector's order.
  for (const ColourRow& r : rows)
    script += "add('" + r.station + "', " + (r.confirmed ? "True" : "False") + ", '" + r.say + "', '" + r.window +
              "', '" + r.get + "', " + std::to_string(r.font) + ")\n";
  script += "t.close()\n";
  testsupport::writeFile(dir / "make_cores.py", script);
  // A failed `ASSERT_EQ` inside a void helper returns only from this helper.
  ASSERT_EQ(std::system(("cd '" + dir.str() + "' && /usr/bin/python3 make_cores.py").c_str()), 0);
}

std::string text(const char* name) { return rt::variables().get(name).textOr("<none>"); }

// Variables are cleared on both sides and every area is closed, so defaults and open tables do not
// carry from one test to the next.
class ColourTable : public ::testing::Test, public ui::testing::DialogFolderFixture {
 public:
  ColourTable() { rt::variables().clear(); }
  ~ColourTable() {
    ts::store().closeAll();
    rt::variables().clear();
  }
};

// Mirrors `kEntries` and `kGetDefault` in colour_table.cpp; a default changed there must change
// here too.
const char* const kDefaults[][2] = {
    {"CCORTELA", "BG+/N"}, {"CCORTITULO", "N/BG"}, {"CCORMENU", "N/W+"},        {"CCORDESAT", "BG/W+"},
    {"CCORSAY", "B/W"},    {"CCORJAN", "N/W,W+/N"}, {"CCORGET", "B/W,N/BG,,,B/W"}, {"CCORALERT", "W+/R"},
    {"CCOROPC", "N/W"},    {"CCORAVISO", "N/BG"},   {"CCORBARRA", "W/B"},        {"CCORDEST", "R/W"},
};

// NFONTE 0 and LCONFCOR false are what `setDefaults` writes.
void expectDefaults() {
  for (const auto& d : kDefaults) EXPECT_EQ(text(d[0]), d[1]) << d[0];
  EXPECT_EQ(rt::variables().get("NFONTE").asInt(), 0);
  EXPECT_FALSE(rt::variables().get("LCONFCOR").logical());
}

TEST_F(ColourTable, WithoutTheTableEveryEntryHasItsDefault) {
  // A value set beforehand shows that the defaults overwrite it even with no table; area 3 checks
  // that the selection is put back.
  rt::variables().set("CCORJAN", rt::Value("GR+/B"));
  ts::store().select(3);
  EXPECT_TRUE(readColourScheme());
  expectDefaults();
  EXPECT_EQ(ts::store().current(), 3);
}

TEST_F(ColourTable, TheFirstRecordWhoseStationBeginsWithThisComputer) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  const std::string station = cfg::computerName();
  ASSERT_FALSE(station.empty());
  // The station plus "X" wins over the exact match further down, because the scan stops at the
  // first record that begins with the computer name.
  writeColourTable(dir(), {{"OUTRA", true, "GR+/N", "GR+/N", "GR/N", 1},
                           {station + "X", true, "W+/B", "W+/G", "N/GR", 3},
                           {station, true, "R/N", "R/N", "R/N", 4}});
  ts::store().select(2);
  readColourScheme();
  EXPECT_EQ(text("CCORSAY"), "W+/B");
  EXPECT_EQ(text("CCORJAN"), "W+/G");
  EXPECT_EQ(text("CCORGET"), "W+/B,N/GR,,,W+/B");
  // The other colours of a row begin with the first three characters of its station.
  const std::string prefix = (station + "X").substr(0, 3);
  EXPECT_EQ(text("CCORTELA"), prefix + "TELA");
  EXPECT_EQ(text("CCORAVISO"), prefix + "AVISO");
  EXPECT_EQ(rt::variables().get("NFONTE").asInt(), 3);
  EXPECT_TRUE(rt::variables().get("LCONFCOR").logical());
  EXPECT_EQ(ts::store().current(), 2);
  // `areaOf` returning 0 means no area holds the CORES alias.
  EXPECT_EQ(ts::store().areaOf("CORES"), 0);  // closed again
}

TEST_F(ColourTable, NoStationOfThisComputerTakesTheFirstRecord) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  // The test expects neither station to begin with the computer name, so the scan reaches eof and
  // the first record, "#1", is used.
  writeColourTable(dir(), {{"#1", true, "W+/B", "W+/G", "N/GR", 2}, {"#2", true, "R/N", "R/N", "R/N", 4}});
  readColourScheme();
  EXPECT_EQ(text("CCORJAN"), "W+/G");
  EXPECT_EQ(text("CCORTITULO"), "#1TITULO");
}

TEST_F(ColourTable, WithoutAStationFieldTheFirstRecord) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  // Without ESTACAO the first record is taken directly: station "AB" gives "ABMENU".
  writeColourTable(dir(), {{"AB", true, "W+/B", "W+/G", "N/GR", 2}, {"CD", true, "R/N", "R/N", "R/N", 4}}, false);
  readColourScheme();
  EXPECT_EQ(text("CCORMENU"), "ABMENU");
}

TEST_F(ColourTable, AnUnconfirmedRecordLeavesTheDefaults) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  // With CONFCOR false, `takeColours` is skipped and LCONFCOR is written false, so every default
  // stays.
  writeColourTable(dir(), {{cfg::computerName(), false, "W+/B", "W+/G", "N/GR", 2}});
  readColourScheme();
  expectDefaults();
}

// The cells of row 6 after a window from (5, 10) to (8, 30) drawn in `attr` on a blank screen.
std::vector<scr::Cell> windowRowCells(scr::Attr attr) {
  // Row 6 lies inside a window from rows 5 to 8; columns 10 and 30 are its sides and 11 to 29 its
  // inside.
  std::vector<scr::Cell> row(80, scr::Cell{});
  row[10] = scr::Cell{'\xB3', attr};
  for (int c = 11; c < 30; ++c) row[static_cast<std::size_t>(c)] = scr::Cell{' ', attr};
  row[30] = scr::Cell{'\xB3', attr};
  row[31] = scr::Cell{' ', 8};  // the shadow
  return row;
}

std::vector<scr::Cell> screenRow(int r) {
  std::vector<scr::Cell> row;
  for (int c = 0; c < 80; ++c) row.push_back(scr::screen().cell(r, c));
  return row;
}

TEST_F(ColourTable, AColourTableChangesWhatAWindowDraws) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
  ui::drawWindow(5, 10, 8, 30);
  // Before any table is read, the window uses "N/W", the first pair of the default CCORJAN.
  EXPECT_EQ(screenRow(6), windowRowCells(scr::colourAttr("N/W")));

  writeColourTable(dir(), {{cfg::computerName(), true, "W+/B", "W+/G", "N/GR", 2}});
  readColourScheme();
  scr::screen().clearScreen();
  ui::drawWindow(5, 10, 8, 30);
  // After reading, the window takes the table's CORJAN "W+/G".
  EXPECT_EQ(screenRow(6), windowRowCells(scr::colourAttr("W+/G")));
  // Makes sure the two attributes differ, so the previous comparison could not pass by chance.
  EXPECT_NE(scr::colourAttr("W+/G"), scr::colourAttr("N/W"));
}

}  // namespace
}  // namespace ini
