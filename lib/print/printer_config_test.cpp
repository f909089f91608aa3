// The printer table and LERIMP: the table as independent readers see it, tables written by an
// independent writer, the choice of the printer, the settings it fills, and bad tables.
#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/print/print_test_support.h"
#include "lib/print/printer_settings.h"
#include "lib/print/printer_table.h"
#include "platform/os/files.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "tests/support/scoped_env.h"

namespace lprint {
namespace {

using testing::PrintFolder;
using testing::outputLines;
using testing::tableTool;

// Reads a settings variable as text; "<not text>" stands in when it holds anything else, so a
// wrong type fails the comparison visibly instead of matching an empty text.
std::string setting(const char* name) { return rt::variables().get(name).textOr("<not text>"); }
// The integer value of a settings variable, or -1 when it holds no integer, which no record number
// or line count here can equal.
long long number(const char* name) { return rt::variables().get(name).intOr(-1); }

// The bytes of the twelve sequence settings, in table order.
std::vector<std::string> sequenceSettings() {
  std::vector<std::string> out;
  // Walks kPrintSequences in table order, so the result lines up position by position with
  // defaultSequences() and with the literal byte lists below.
  for (const PrintSequence& s : kPrintSequences) out.push_back(setting(s.setting));
  return out;
}

std::vector<std::string> defaultSequences() {
  std::vector<std::string> out;
  // The bytes the code itself holds as defaults; a table that gives the same bytes proves the
  // standard record and the defaults agree.
  for (const PrintSequence& s : kPrintSequences) out.emplace_back(s.defaultBytes);
  return out;
}

TEST(PrinterTable, CreatedWithTheSeventeenFieldsAndTheStandardPrinter) {
  PrintFolder f;
  // Creates CONFIMP.DBF in the fixture's folder; the fields and records are then read back by the
  // independent Python tool, so the file format is checked, not only this code's own reading of
  // it.
  ASSERT_TRUE(ensurePrinterTable());
  EXPECT_EQ(outputLines(tableTool("fields CONFIMP.DBF")),
            (std::vector<std::string>{"CI_IMPRES C 10 0",  "CI_DISPOS C 100 0", "CI_COMP_ON C 60 0", "CI_COMP_OF C 60 0",
                                      "CI_OIT_POL C 60 0", "CI_SEX_POL C 60 0", "CI_EXP_ON C 60 0",  "CI_EXP_OFF C 60 0",
                                      "CI_ENF_ON C 60 0",  "CI_ENF_OFF C 60 0", "CI_SUB_ON C 60 0",  "CI_SUB_OFF C 60 0",
                                      "CI_ITA_ON C 60 0",  "CI_ITA_OFF C 60 0", "CI_MAX_LIN N 2 0",  "CI_REMOTO C 50 0",
                                      "CI_PORTA C 10 0"}));
  EXPECT_EQ(outputLines(tableTool("records CONFIMP.DBF")),
            (std::vector<std::string>{
                R"~({"deleted": false, "CI_IMPRES": "PADRAO", "CI_DISPOS": "LPT1", "CI_COMP_ON": "Chr( 15 )", )~"
                R"~("CI_COMP_OF": "Chr( 18 )", "CI_OIT_POL": "Chr( 27 ) + Chr( 48 )", "CI_SEX_POL": "Chr( 27 ) + Chr( 50 )", )~"
                R"~("CI_EXP_ON": "Chr( 27 ) + Chr( 14 )", "CI_EXP_OFF": "Chr( 27 ) + Chr( 20 )", )~"
                R"~("CI_ENF_ON": "Chr( 27 ) + Chr( 69 )", "CI_ENF_OFF": "Chr( 27 ) + Chr( 70 )", )~"
                R"~("CI_SUB_ON": "CHR( 27 ) + CHR( 45 ) + Chr( 1 )", "CI_SUB_OFF": "CHR( 27 ) + CHR( 45 ) + Chr( 0 )", )~"
                R"~("CI_ITA_ON": "CHR( 27 ) + CHR( 52 )", "CI_ITA_OFF": "CHR( 27 ) + CHR( 53 )", "CI_MAX_LIN": 60, )~"
                R"~("CI_REMOTO": "", "CI_PORTA": ""})~"}));
  // A second call finds it complete and adds nothing.
  ASSERT_TRUE(ensurePrinterTable());
  // The tool prints one line per record, so one line means the second call appended no second
  // standard printer.
  EXPECT_EQ(outputLines(tableTool("records CONFIMP.DBF")).size(), 1u);
}

TEST(PrinterTable, AnOlderTableWrittenByAnotherProgramIsCompletedAndKeepsItsRecords) {
  PrintFolder f;
  // make-printers writes a table in the older layout; each row is name, device, compression-on
  // sequence and a deleted flag. Empty tool output counts as success.
  ASSERT_EQ(testing::commandOutput(tableTool(R"~(make-printers CONFIMP.DBF '[["EPSON", "LPT2", "Chr( 15 )", false]]')~")), "");
  ASSERT_TRUE(ensurePrinterTable());
  const std::vector<std::string> fields = outputLines(tableTool("fields CONFIMP.DBF"));
  // The older table is completed to the full seventeen fields.
  ASSERT_EQ(fields.size(), 17u);
  EXPECT_EQ(fields[1], "CI_DISPOS C 100 0") << "the first version's 30 columns are widened";
  EXPECT_EQ(fields[16], "CI_PORTA C 10 0");
  const std::vector<std::string> records = outputLines(tableTool("records CONFIMP.DBF"));
  // A table that already exists keeps only its own records.
  ASSERT_EQ(records.size(), 1u) << "no standard printer is added to an existing table";
  EXPECT_NE(records[0].find(R"~("CI_IMPRES": "EPSON", "CI_DISPOS": "LPT2", "CI_COMP_ON": "Chr( 15 )")~"), std::string::npos)
      << records[0];
}

// Each case starts in a fresh folder: without an EMAIL folder the mail printer's device and folder
// are HTML; with one they are EMAIL.
TEST(PrinterTable, TheMailPrinterIsAppendedAndItsFolderMade) {
  struct Case {
    bool mailFolder;
    const char* device;
  } cases[] = {{false, "HTML\\|ARQREF()|.HTM"}, {true, "EMAIL\\|ARQREF()|.HTM"}};
  for (const Case& c : cases) {
    // kLook makes the screen copy itself for dialogRows(); the Enter then answers the Ok of the
    // "created" box.
    PrintFolder f(std::string(1, testing::kLook) + "\r");
    if (c.mailFolder) ASSERT_TRUE(os::createFolder(f.path("EMAIL")));
    ASSERT_TRUE(rt::registry().call("ADIC_IMAIL").logical());
    EXPECT_EQ(f.screen().dialogRows(), (std::vector<std::string>{"Configura\x87\xC6o criada !", "", "Ok"}));
    const std::vector<std::string> records = outputLines(tableTool("records CONFIMP.DBF"));
    ASSERT_EQ(records.size(), 2u) << "the standard printer, then the mail printer";
    // The tool prints JSON, where each backslash of the device is written doubled, so the expected
    // line doubles them too.
    EXPECT_EQ(records[1], std::string(R"~({"deleted": false, "CI_IMPRES": "HTML", "CI_DISPOS": ")~") +
                              rt::replaceAll(c.device, "\\", "\\\\") +
                              R"~(", "CI_COMP_ON": "\"<font size=1>\"", "CI_COMP_OF": "\"</font>\"", )~"
                              R"~("CI_OIT_POL": "", "CI_SEX_POL": "", "CI_EXP_ON": "\"<font size=4>\"", )~"
                              R"~("CI_EXP_OFF": "\"</font>\"", "CI_ENF_ON": "\"<b>\"", "CI_ENF_OFF": "\"</b>\"", )~"
                              R"~("CI_SUB_ON": "", "CI_SUB_OFF": "", "CI_ITA_ON": "", "CI_ITA_OFF": "", "CI_MAX_LIN": 60, )~"
                              R"~("CI_REMOTO": "", "CI_PORTA": ""})~");
    // The folder named in the device is created; in the EMAIL case it already existed.
    EXPECT_TRUE(os::isFolder(f.path(c.mailFolder ? "EMAIL" : "HTML")));
    // ADIC_IMAIL must leave no work area selected, or later code in the same run would work on the
    // printer table.
    EXPECT_EQ(ts::store().currentArea(), nullptr) << "the table it opened is closed again";
  }
}

// ---- LERIMP ------------------------------------------------------------------------------

TEST(LoadPrinter, WithoutATableTheDefaultsStay) {
  PrintFolder f;
  // LERIMP is called by name through the registry, as programs call it, with the settings file
  // name as its argument.
  rt::registry().call("LERIMP", {rt::Value("SISTEMA.CFG")});
  // NIMP 0 means no record was chosen, since there is no table to choose from.
  EXPECT_EQ(number("NIMP"), 0);
  EXPECT_EQ(setting("ARQCONF"), "SISTEMA.CFG");
  EXPECT_EQ(setting("IMPRES"), "PADRAO");
  EXPECT_EQ(setting("DISPOSITIVO"), "LPT1");
  EXPECT_EQ(setting("MAPEARPORTA"), "");
  EXPECT_EQ(setting("NOMEREMOTO"), "");
  EXPECT_EQ(number("MAX_LIN"), 60);
  EXPECT_EQ(sequenceSettings(),
            (std::vector<std::string>{"\x0F", "\x12", "\x1B" "0", "\x1B" "2", "\x1B\x0E", "\x1B\x14", "\x1B" "E",
                                      "\x1B" "F", std::string("\x1B-\x01", 3), std::string("\x1B-\x00", 3), "\x1B" "4",
                                      "\x1B" "5"}));
  // Reading alone never creates the table; only ensurePrinterTable and the dialog do.
  EXPECT_FALSE(os::exists(f.path("CONFIMP.DBF"))) << "LERIMP creates no table";
}

TEST(LoadPrinter, TheStandardPrinterGivesTheSameBytesAsTheDefaults) {
  PrintFolder f;
  ASSERT_TRUE(ensurePrinterTable());
  // The standard record written by ensurePrinterTable is record 1, so NIMP becomes 1.
  loadPrinter();
  EXPECT_EQ(number("NIMP"), 1);
  EXPECT_EQ(sequenceSettings(), defaultSequences());
  // The chosen record number is stored per user under IMPRESSORA, as the text "1".
  EXPECT_EQ(cfg::readSetting("IMPRESSORA", true).value_or("<none>"), "1") << "remembered for the user";
}

// A printer table written by python3-dbf: PADRAO, then the records of `rows`.
void writePrinters(const std::string& rowsJson) {
  // Any tool output means the table was not written; the empty text is the success case.
  ASSERT_EQ(testing::commandOutput(tableTool("make-printers CONFIMP.DBF '" + rowsJson + "'")), "");
}

// Records: 1 PADRAO, 2 CAIXA, 3 EMAIL (a page device), 4 VELHA (deleted), 5 FISCAL.
TEST(LoadPrinter, TheChoiceOfThePrinter) {
  const std::string printers =
      R"~([["PADRAO", "LPT1", "", false], ["CAIXA", "LPT2", "", false], ["EMAIL", "EMAIL\\|A()|.HTM", "", false],)~"
      R"~( ["VELHA", "LPT3", "", true], ["FISCAL", "COM1", "", false]])~";
  struct Case {
    const char* label;
    std::string remembered;     // "" none
    std::string stations;       // "" no TERMIMP.DBF
    const char* station;
    long long expectedRecord;
    const char* expectedName;
  } cases[] = {
      {"the remembered printer wins", "5", R"~([["PC01", 2]])~", "PC01", 5, "FISCAL"},
      {"a station record is matched by its beginning", "", R"~([["PC0", 5], ["PC01A", 2]])~", "PC01", 2, "CAIXA"},
      {"a station without a record gets the first printer", "", R"~([["OUTRA", 2]])~", "PC01", 1, "PADRAO"},
      {"without station table, the page printer", "", "", "PC01", 3, "EMAIL"},
      {"a remembered printer that was deleted gives the first live one", "4", "", "PC01", 1, "PADRAO"},
      {"a remembered printer past the end gives the first live one", "99", "", "PC01", 1, "PADRAO"},
  };
  for (const Case& c : cases) {
    PrintFolder f;
    // ESTACAO is set for this case only; ScopedEnv puts the variable back when the case ends.
    testsupport::ScopedEnv station("ESTACAO");
    station.set(c.station);
    writePrinters(printers);
    if (!c.stations.empty())
      ASSERT_EQ(testing::commandOutput(tableTool("make-stations TERMIMP.DBF '" + c.stations + "'")), "");
    // Stores the remembered record number exactly as loadPrinter would read it back.
    if (!c.remembered.empty()) cfg::putMemo("IMPRESSORA", true, c.remembered);
    loadPrinter();
    EXPECT_EQ(number("NIMP"), c.expectedRecord) << c.label;
    // The name field is padded to its width, so it is trimmed before comparing.
    EXPECT_EQ(rt::rtrim(setting("IMPRES")), c.expectedName) << c.label;
    // Whatever way the record was chosen, its number is remembered afterwards.
    EXPECT_EQ(cfg::readSetting("IMPRESSORA", true).value_or(""), std::to_string(c.expectedRecord)) << c.label;
    // Both CONFIMP and TERMIMP must be closed with no area left selected.
    EXPECT_EQ(ts::store().currentArea(), nullptr) << c.label << ": the tables are closed again";
  }
}

// Record 2 has an empty name and a plain device, yet it is chosen over PADRAO, as a page printer
// would be.
TEST(LoadPrinter, ABlankPrinterNameCountsAsAPagePrinter) {
  PrintFolder f;
  writePrinters(R"~([["PADRAO", "LPT1", "", false], ["", "LPT2", "", false]])~");
  loadPrinter();
  EXPECT_EQ(number("NIMP"), 2);
  EXPECT_EQ(setting("DISPOSITIVO"), "LPT2");
}

TEST(LoadPrinter, TheHostPrefixKeepsPrintersOfSeveralSystemsApart) {
  PrintFolder f;
  writePrinters(R"~([["PADRAO", "LPT1", "", false], ["CAIXA", "LPT2", "", false]])~");
  // Two memos: the plain one says 1, the one prefixed with the system name says 2.
  cfg::putMemo("IMPRESSORA", true, "1");
  cfg::putMemo("VENDASIMPRESSORA", true, "2");
  // With SISIMP "VENDAS" the memo read is VENDASIMPRESSORA, so record 2 wins over the plain memo's
  // 1.
  rt::variables().set("SISIMP", rt::Value("VENDAS"));
  loadPrinter();
  EXPECT_EQ(number("NIMP"), 2);
}

TEST(LoadPrinter, SequencesAreEvaluatedAndAnOlderTableIsCompleted) {
  PrintFolder f;
  // The compression-on field holds an expression; loadPrinter evaluates it and stores the
  // resulting bytes, not the text.
  writePrinters(R"~([["PADRAO", "RELAT.PRN", "Chr( 27 ) + \"W\" + CHR(1)", false]])~");
  loadPrinter();
  EXPECT_EQ(setting("COMP_ON"), "\x1BW\x01");
  EXPECT_EQ(setting("COMP_OFF"), "") << "an empty sequence sends nothing";
  EXPECT_EQ(setting("DISPOSITIVO"), "RELAT.PRN");
  // The older table had no lines field; it is added, and its value 60 matches the default.
  EXPECT_EQ(number("MAX_LIN"), 60) << "the lines field added with 60";
  const std::vector<std::string> fields = outputLines(tableTool("fields CONFIMP.DBF"));
  // Fourteen older fields plus the lines and remote-name fields make 16; the port field is not
  // added here.
  ASSERT_EQ(fields.size(), 16u) << "LERIMP adds the lines and remote-name fields";
  EXPECT_EQ(fields[14], "CI_MAX_LIN N 2 0");
  EXPECT_EQ(fields[15], "CI_REMOTO C 50 0");
  EXPECT_EQ(setting("MAPEARPORTA"), "") << "no port field: the default stays";
}

TEST(LoadPrinter, ASequenceThatIsNotATextKeepsTheDefaultBytes) {
  PrintFolder f;
  // An unfinished expression: it cannot be evaluated to a text, so the default bytes for
  // compression-on stay.
  writePrinters(R"~([["PADRAO", "LPT1", "Chr( 27 ) +", false]])~");
  loadPrinter();
  EXPECT_EQ(setting("COMP_ON"), "\x0F");
  // The same record rewritten with a call to an undefined function; it too leaves the default.
  writePrinters(R"~([["PADRAO", "LPT1", "NAODEFINIDA()", false]])~");
  loadPrinter();
  EXPECT_EQ(setting("COMP_ON"), "\x0F");
  // Neither bad sequence may reach the recording error handler.
  EXPECT_TRUE(f.handler.records.empty()) << "the sequences are checked quietly";
}

TEST(LoadPrinter, ADamagedTableIsReportedAndTheDefaultsStay) {
  PrintFolder f;
  {
    // A file with the table's name but no table header, written through the platform file layer.
    auto file = os::File::create(f.path("CONFIMP.DBF"));
    ASSERT_TRUE(file);
    const std::string junk = "this is not a table";
    ASSERT_TRUE(file.value().writeAt(0, junk.data(), junk.size()));
  }
  loadPrinter();
  // Unlike a bad sequence, a damaged table is reported.
  EXPECT_FALSE(f.handler.records.empty()) << "the damage reaches the error handler";
  EXPECT_EQ(setting("IMPRES"), "PADRAO");
  EXPECT_EQ(setting("DISPOSITIVO"), "LPT1");
  // Nothing was read, so no record is chosen and the default settings stay.
  EXPECT_EQ(number("NIMP"), 0);
}

TEST(LoadPrinter, CtrlPIsBoundOnlyWhenTheDialogIsLinked) {
  PrintFolder f;
  // Both keys are cleared first, so any binding seen afterwards was made by loadPrinter.
  scr::screen().setKey(kPrinterDialogKey, rt::Value());
  scr::screen().setKey(kCtrlP, rt::Value());
  loadPrinter();
  const bool linked = rt::registry().has("CONFIMP");
  // The keys must be bound exactly when the CONFIMP routine is registered, whichever way this
  // build has it.
  EXPECT_EQ(!scr::screen().getKey(kPrinterDialogKey).isNil(), linked);
  EXPECT_EQ(!scr::screen().getKey(kCtrlP).isNil(), linked);
}

}  // namespace
}  // namespace lprint
