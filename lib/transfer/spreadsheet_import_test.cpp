// _XLSDBF called by name on workbooks written by independent writers (python3-openpyxl and
// python3-xlsxwriter for .xlsx, python3-odf for .ods); the tables read back by python3-dbfread.
#include "lib/transfer/spreadsheet_import.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "lib/text/value_text.h"
#include "lib/transfer/cell_format.h"
#include "lib/transfer/transfer_test_support.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/variables.h"
#include "tests/support/fixture_writer.h"

namespace transfer {
namespace {

using testing::record;

// Calls a function through the runtime registry by its registered name, with positional runtime
// values as its arguments.
rt::Value call(const char* name, std::vector<rt::Value> args = {}) {
  return rt::registry().call(name, std::move(args));
}

// Runs the dbfread dump tool on a table and splits its output, stderr included so a read error
// shows up in the comparison, into lines. A final newline adds no empty line: for "a\nb\n" the
// loop yields {"a", "b"} and stops with start past the end, and empty output gives no lines.
std::vector<std::string> readWithDbfread(const std::string& table) {
  const std::string out = tables::testing::runCommand("/usr/bin/python3 " + testsupport::sourceDir() +
                                                      "/tests/tools/dbf_tool.py dump '" + table + "' 2>&1");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Workbooks are written into the fixture's `dir`, and _XLSDBF is then given only their bare names.
class SpreadsheetImport : public testing::TransferFolder {
 protected:
  void makeWorkbook(const std::string& name) {
    // The fixture writer returns an empty string on success and its output otherwise, which the
    // assertion then prints.
    ASSERT_EQ(testsupport::writeFixture("make_workbook", (dir / name).string()), "");
  }
  // make_ods.py FILE [rows|columns|encrypted]
  void makeOds(const std::string& name, const std::string& kind = "") {
    ASSERT_EQ(testsupport::writeFixture("make_ods", (dir / name).string(), kind), "");
  }
  // The workbook of make_workbook.py with the active sheet's row 3 numbered 1 again.
  void makeOutOfOrder(const std::string& name) {
    ASSERT_EQ(testsupport::writeFixture("make_workbook", (dir / name).string(), "out-of-order"), "");
  }
  // The alert's rows, in UTF-8, without the button row.
  static std::vector<std::string> alertRows(ui::testing::ScreenFixture& s) {
    std::vector<std::string> rows;
    for (const std::string& r : s.dialogRows()) rows.push_back(rt::cp850ToUtf8(r));
    // Trailing blank rows and the row holding the Ok button come off the end, so only the message
    // lines are compared.
    while (!rows.empty() && (rows.back().empty() || rows.back().find("Ok") != std::string::npos))
      rows.pop_back();
    return rows;
  }
};

// Texts kept in the shared-strings part (python3-xlsxwriter writes them there): two cells
// pointing at one string, a rich text whose runs are joined, accents.
TEST_F(SpreadsheetImport, SharedStringsAndRichText) {
  screen();
  ASSERT_EQ(tables::testing::runCommand("/usr/bin/python3 " + testsupport::sourceDir() +
                                        "/tests/tools/make_shared_strings.py '" +
                                        (dir / "textos.xlsx").string() + "' 2>&1"),
            "");
  // Arguments by position: the workbook, a nil second argument, the alias PLAN and false for
  // inMemory, so the table is made on disk and its path can be handed to dbfread.
  const rt::Value alias =
      call("_XLSDBF", {rt::Value("textos.xlsx"), rt::Value(), rt::Value("PLAN"), rt::Value(false)});
  ASSERT_EQ(alias.textOr("<nil>"), "PLAN");
  ts::WorkArea* a = ts::store().currentArea();
  ASSERT_NE(a, nullptr);
  // The path is read before the area is closed, and the table is closed before dbfread opens it.
  const std::string file = a->fullPath();
  ts::store().close(a->number());
  // Each field is as wide as its longest text, and at least 10 here: DESCRICAO is 14 for "Açúcar
  // cristal", OBSERVACAO 25 for "Entrega urgente até sexta", while CODIGO stays 10 for
  // two-character codes.
  EXPECT_EQ(
      readWithDbfread(file),
      (std::vector<std::string>{
          R"([["CODIGO", "C", 10, 0], ["DESCRICAO", "C", 14, 0], ["PRECO", "C", 10, 0], )"
          R"(["OBSERVACAO", "C", 25, 0]])",
          record(R"({"CODIGO": "A1", "DESCRICAO": "Açúcar cristal", "PRECO": "1.234,50", )"
                 R"("OBSERVACAO": "Entrega urgente até sexta"})"),
          record(
              R"({"CODIGO": "B2", "DESCRICAO": "Açúcar cristal", "PRECO": "7,00", "OBSERVACAO": "Código"})")}));
  // Nothing reached the fixture's handler during the import.
  EXPECT_TRUE(handler.records.empty());
}

// The displayed texts (text:p) of the sheet the view settings name; repeated rows given once
// per repeat, covered cells and comments showing nothing, the sheet ending at the empty row.
TEST_F(SpreadsheetImport, OpenDocumentSheet) {
  auto& s = screen();
  makeOds("precos.ods");
  const rt::Value alias =
      call("_XLSDBF", {rt::Value("precos.ods"), rt::Value(), rt::Value("PLAN"), rt::Value(false)});
  ASSERT_EQ(alias.textOr("<nil>"), "PLAN");
  ts::WorkArea* a = ts::store().currentArea();
  ASSERT_NE(a, nullptr);
  const std::string file = a->fullPath();
  ts::store().close(a->number());
  // The repeated row appears twice in the table, and COLUNA7 is the name made for the empty
  // seventh title.
  const std::string first =
      record(R"({"CODIGO": "A1", "PRECOUNIT": "1.234,50", "DATA": "03/12/2026", "PERCENTUAL": "12,50%", )"
             R"("DESCRICAO": "Açúcar   fino", "GRUPO": "x", "COLUNA7": "", "FIM": "ok"})");
  EXPECT_EQ(
      readWithDbfread(file),
      (std::vector<std::string>{
          R"([["CODIGO", "C", 10, 0], ["PRECOUNIT", "C", 10, 0], ["DATA", "C", 10, 0], )"
          R"(["PERCENTUAL", "C", 10, 0], ["DESCRICAO", "C", 15, 0], ["GRUPO", "C", 10, 0], )"
          R"(["COLUNA7", "C", 10, 0], ["FIM", "C", 10, 0]])",
          first, first,
          record(R"({"CODIGO": "B2", "PRECOUNIT": "-1,50", "DATA": "29/02/2024", "PERCENTUAL": "100%", )"
                 R"("DESCRICAO": "linha 1\nlinha 2", "GRUPO": "", "COLUNA7": "", "FIM": "último"})")}));
  // _CabecCSV keeps the first row's titles in code page 850, one per column and empty ones
  // included, so they are converted before comparing.
  std::vector<std::string> titles;
  for (const rt::Value& t : rt::variables().get("_CabecCSV").arr())
    titles.push_back(rt::cp850ToUtf8(t.text()));
  EXPECT_EQ(titles, (std::vector<std::string>{"Código", "Preço unit.", "Data", "Percentual", "Descrição",
                                              "Grupo", "", "Fim"}));
  // The status line at screen row 24 ends on the last sheet row read: the title row plus three
  // data rows gives Linha: 4.
  EXPECT_EQ(rt::rtrim(s.row(24)), "Recuperando dados da planilha, Linha: 4");
  EXPECT_TRUE(handler.records.empty());
}

// Repeats a hostile file claims are counted, not stored: a billion copies of a row is refused
// before it takes memory, two billion copies of a cell keep the columns the import reads.
TEST_F(SpreadsheetImport, OpenDocumentRepeatsAreCapped) {
  {
    // The snapshot key followed by Enter is queued as input for the alert this call shows.
    auto& s = screen(std::string(1, static_cast<char>(ui::testing::kSnapshotKey)) + "\r");
    makeOds("linhas.ods", "rows");
    // With only the file given, the refused workbook returns nil and leaves no work area current.
    EXPECT_TRUE(call("_XLSDBF", {rt::Value("linhas.ods")}).isNil());
    EXPECT_EQ(alertRows(s), (std::vector<std::string>{"Não foi possível abrir a planilha", "linhas.ods",
                                                      "a planilha repete mais células do que se pode ler"}));
    EXPECT_EQ(ts::store().currentArea(), nullptr);
  }
  {
    screen();
    makeOds("colunas.ods", "columns");
    // A list as the fifth argument receives the rows instead of a table, so _XLSDBF returns nil
    // even when the sheet is read.
    rt::Value rows = rt::Value::array();
    std::vector<rt::Value> args{rt::Value("colunas.ods"), rt::Value(), rt::Value(), rt::Value(), rows};
    EXPECT_TRUE(call("_XLSDBF", args).isNil());
    ASSERT_EQ(rows.arr().size(), 1u);
    const rt::Array& only = rows.arr()[0].arr();
    // The row the file repeats two billion times is cut to 512 columns: its first cell is "fim"
    // and its last is empty, while the title row's 512th text is "x".
    ASSERT_EQ(only.size(), 512u) << "the columns the import reads";
    EXPECT_EQ(only.front().text(), "fim");
    EXPECT_EQ(only.back().text(), "");
    const rt::Value titles = rt::variables().get("_CabecCSV");
    ASSERT_EQ(titles.arr().size(), 512u);
    EXPECT_EQ(titles.arr().back().text(), "x");
  }
}

TEST_F(SpreadsheetImport, DisplayedTextsOfTheActiveSheet) {
  auto& s = screen();
  makeWorkbook("precos.xlsx");
  const rt::Value alias =
      call("_XLSDBF", {rt::Value("precos.xlsx"), rt::Value(), rt::Value("PLAN"), rt::Value(false)});
  ASSERT_EQ(alias.textOr("<nil>"), "PLAN");
  ts::WorkArea* a = ts::store().currentArea();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->recNo(), 1u);
  const std::string file = a->fullPath();
  ts::store().close(a->number());
  // Widths traced from the texts: PRECOUNIT1 is 11 for "0,333333333", HORA 16 for "02/01/2026
  // 08:05", DESCRICAOR 13 for "Açúcar - fino". The second price title would also give PRECOUNIT,
  // so it takes the suffix 1 within ten characters.
  EXPECT_EQ(
      readWithDbfread(file),
      (std::vector<std::string>{
          R"([["CODIGO", "C", 10, 0], ["PRECOUNIT", "C", 10, 0], ["PRECOUNIT1", "C", 11, 0], ["DATA", "C", 10, 0], )"
          R"(["PERCENTUAL", "C", 10, 0], ["QUANTIDADE", "C", 10, 0], ["ATIVO", "C", 10, 0], ["HORA", "C", 16, 0], )"
          R"(["COLUNA9", "C", 10, 0], ["DESCRICAOR", "C", 13, 0]])",
          record(
              R"({"CODIGO": "A1", "PRECOUNIT": "1.234,50", "PRECOUNIT1": "12,35", "DATA": "03/12/2026", )"
              R"("PERCENTUAL": "12,50%", "QUANTIDADE": "1.234.567", "ATIVO": "VERDADEIRO", "HORA": "13:45:10", )"
              R"("COLUNA9": "", "DESCRICAOR": "Açúcar - fino"})"),
          record(
              R"({"CODIGO": "B2", "PRECOUNIT": "-1,50", "PRECOUNIT1": "0,333333333", "DATA": "29/02/2024", )"
              R"("PERCENTUAL": "100%", "QUANTIDADE": "1E+12", "ATIVO": "FALSO", "HORA": "02/01/2026 08:05", )"
              R"("COLUNA9": "", "DESCRICAOR": "R$ 5"})")}));
  const rt::Value titles = rt::variables().get("_CabecCSV");
  ASSERT_TRUE(titles.isArray());
  std::vector<std::string> got;
  for (const rt::Value& t : titles.arr()) got.push_back(rt::cp850ToUtf8(t.text()));
  // The titles are the cells' displayed texts, so "Preço unit." and "Preço unit" stay distinct
  // here though their field names collide.
  EXPECT_EQ(got, (std::vector<std::string>{"Código", "Preço unit.", "Preço unit", "Data", "Percentual",
                                           "Quantidade", "Ativo", "Hora", "", "Descrição (R$)"}));
  // Two data rows under the titles end the counter at Linha: 3.
  EXPECT_EQ(rt::rtrim(s.row(24)), "Recuperando dados da planilha, Linha: 3");
  EXPECT_TRUE(handler.records.empty());
}

TEST_F(SpreadsheetImport, RowsIntoAListFromAGivenRow) {
  screen();
  makeWorkbook("p.xlsx");
  rt::Value rows = rt::Value::array();
  // The sixth argument, 2, makes row 2 the titles' row, so only the B2 row after it lands in the
  // list.
  std::vector<rt::Value> args{rt::Value("p.xlsx"), rt::Value(), rt::Value(), rt::Value(), rows, rt::Value(2)};
  EXPECT_TRUE(call("_XLSDBF", args).isNil());
  ASSERT_EQ(rows.arr().size(), 1u) << "the first row given is the titles' row";
  // The cells keep their displayed forms, such as "1E+12" and "FALSO", not the numbers or booleans
  // behind them.
  EXPECT_EQ(rt::cp850ToUtf8(text::valueToText(rows.arr()[0])),
            "B2, -1,50, 0,333333333, 29/02/2024, 100%, 1E+12, FALSO, 02/01/2026 08:05, R$ 5");
  EXPECT_EQ(ts::store().currentArea(), nullptr) << "no table";
}

TEST_F(SpreadsheetImport, WorkbooksThatCannotBeReadAreToldApart) {
  makeWorkbook("ok.xlsx");
  const std::string whole = testsupport::readFile(dir / "ok.xlsx");
  const std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // After the header and 512 zero bytes the name EncryptedPackage is written with a zero byte
  // after each character, two bytes per character.
  std::string encrypted = compound + std::string(512, '\0');
  for (char c : std::string("EncryptedPackage")) encrypted += c, encrypted += '\0';
  const struct {
    const char* file;
    std::string bytes;
    std::vector<std::string> message;
  } cases[] = {
      {"velha.xls",
       compound + std::string(1024, '\x01'),
       {"Erro! Excel não disponível [planilhas no formato antigo do", "Excel (.xls) não são lidas]"}},
      {"senha.xlsx", encrypted, {"Erro! Excel não disponível [a planilha está protegida por", "senha]"}},
      {"cortada.xlsx",
       whole.substr(0, whole.size() / 2),
       {"Não foi possível abrir a planilha", "cortada.xlsx",
        "o arquivo não é uma planilha ou está danificado"}},
      {"texto.xlsx",
       "Código;Nome\r\n",
       {"Não foi possível abrir a planilha", "texto.xlsx",
        "o arquivo não é uma planilha ou está danificado"}},
      {"nada.xlsx", "", {"Não foi possível abrir a planilha", "nada.xlsx", "arquivo não encontrado"}},
      {"senha.ods", "", {"Erro! Excel não disponível [a planilha está protegida por", "senha]"}},
      // The rows are read as they come and never gathered: a row that goes back is refused.
      {"desordem.xlsx",
       "",
       {"Não foi possível abrir a planilha", "desordem.xlsx", "a planilha está danificada"}},
  };
  for (const auto& c : cases) {
    auto& s = screen(std::string(1, static_cast<char>(ui::testing::kSnapshotKey)) + "\r");
    // Most files are written from their bytes; nada.xlsx is never written, so the import meets a
    // missing file, and senha.ods and desordem.xlsx come from the fixture scripts, leaving their
    // empty byte strings unused.
    if (std::string(c.file) == "senha.ods")
      makeOds(c.file, "encrypted");
    else if (std::string(c.file) == "desordem.xlsx")
      makeOutOfOrder(c.file);
    else if (std::string(c.file) != "nada.xlsx")
      write(c.file, c.bytes);
    EXPECT_TRUE(call("_XLSDBF", {rt::Value(c.file)}).isNil()) << c.file;
    std::vector<std::string> rows;
    for (const std::string& r : s.dialogRows()) rows.push_back(rt::cp850ToUtf8(r));
    // The same trimming as alertRows: blank rows and the button row come off the end.
    while (!rows.empty() && (rows.back().empty() || rows.back().find("Ok") != std::string::npos))
      rows.pop_back();
    EXPECT_EQ(rows, c.message) << c.file;
    EXPECT_EQ(ts::store().currentArea(), nullptr) << c.file;
  }
}

// Peak resident memory of this process so far, in kB (Linux reports ru_maxrss in kB).
long peakKb() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  // PeakWorkingSetSize is in bytes, so it is divided by 1024 to match the Linux figure in kB; -1
  // marks a failed query.
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // A peak only grows, so two readings bracket what the import in between added to it.
  return u.ru_maxrss;
#endif
}

// A long sheet (written by openpyxl's streaming writer) is read as it streams, twice: the peak
// memory after importing 200 000 rows is that after 20 000 rows, give or take far less than
// holding the rows would take (over 100 MB for these); the table read back by python3-dbfread.
TEST_F(SpreadsheetImport, LongSheetInConstantMemory) {
  screen();
  // The streaming generator writes a short and a long sheet of numbers, the second with ten times
  // as many rows.
  for (const auto& [file, rows] : {std::pair{"curta.xlsx", "20000"}, std::pair{"longa.xlsx", "200000"}})
    ASSERT_EQ(tables::testing::runCommand("/usr/bin/python3 " + testsupport::sourceDir() +
                                          "/tests/tools/make_big_workbook.py '" + (dir / file).string() +
                                          "' " + rows + " numbers 2>&1"),
              "");
  // Returns the table's path, or an empty string when the import gave nil or left no area current,
  // which the ASSERT_NE calls below catch.
  auto import = [&](const char* file) {
    const rt::Value alias = call("_XLSDBF", {rt::Value(file), rt::Value(), rt::Value(), rt::Value(false)});
    ts::WorkArea* a = ts::store().currentArea();
    if (alias.isNil() || a == nullptr) return std::string();
    const std::string table = a->fullPath();
    ts::store().close(a->number());
    return table;
  };
  ASSERT_NE(import("curta.xlsx"), "");
  // The short import runs first, so its peak already holds what both imports share and only what
  // the extra 180 000 rows add can show in the difference.
  const long afterShort = peakKb();
  const std::string table = import("longa.xlsx");
  ASSERT_NE(table, "");
  const long afterLong = peakKb();
  // 32 * 1024 kB is 32 MB, well under the over 100 MB that holding the rows would take.
  EXPECT_LT(afterLong - afterShort, 32 * 1024) << "peak kB: " << afterShort << " then " << afterLong;
  // One C field NUMERO of width 10, all 200 000 records, and the first, middle and last numbers
  // checked, so no row is lost or out of place.
  EXPECT_EQ(tables::testing::runCommand(
                "/usr/bin/python3 -c \"import json, sys, dbfread\n"
                "t = dbfread.DBF(sys.argv[1], load=True)\n"
                "print(json.dumps([[f.name, f.type, f.length] for f in t.fields]), len(t.records))\n"
                "for i in (0, 99999, 199999): print(json.dumps(t.records[i]))\" '" +
                table + "' 2>&1"),
            "[[\"NUMERO\", \"C\", 10]] 200000\n"
            "{\"NUMERO\": \"1\"}\n{\"NUMERO\": \"100000\"}\n{\"NUMERO\": \"200000\"}\n");
  EXPECT_TRUE(handler.records.empty());
}

// "Preço unit." loses its accent, space and point to give PRECOUNIT, and the next title, making
// the same name, becomes PRECOUNIT1; "Descrição longa do item" is cut to ten letters, DESCRICAOL,
// and its namesake trades the tenth for a 1. The empty title and the others that make no name here
// fall back to COLUNA and the column's number.
TEST(SpreadsheetNames, TitlesMadeFieldNames) {
  const std::vector<std::string> titles{"Preço unit."_cp850.str(),
                                        "Preço unit"_cp850.str(),
                                        "",
                                        "(%)",
                                        "Nº"_cp850.str(),
                                        "Descrição longa do item"_cp850.str(),
                                        "Descrição longa de novo"_cp850.str(),
                                        "1º lugar"_cp850.str(),
                                        "Valor-total"};
  EXPECT_EQ(spreadsheetFieldNames(titles),
            (std::vector<std::string>{"PRECOUNIT", "PRECOUNIT1", "COLUNA3", "COLUNA4", "NO", "DESCRICAOL",
                                      "DESCRICAO1", "COLUNA8", "COLUNA9"}));
}

// Numbers shown as the spreadsheet displays them in Brazilian Portuguese: comma decimals, point
// thousands, Portuguese day and month names. Serial 60 is 29/02/1900 and 61 is 01/03/1900; General
// keeps ten significant digits, so 0.1 + 0.2 shows as 0,3 and pi as 3,141592654.
TEST(CellFormats, DisplayedTexts) {
  const struct {
    double value;
    const char* format;
    const char* text;
  } cases[] = {
      {1234.5, "#,##0.00", "1.234,50"},
      {-1234.5, "#,##0.00;(#,##0.00)", "(1.234,50)"},
      {0, "#,##0.00;-#,##0.00;\"zero\"", "zero"},
      {1234567.891, "#,##0", "1.234.568"},
      {0.5, "#.##", ",5"},
      {0.125, "0.0%", "12,5%"},
      {1234.5, "[$R$-416] #,##0.00", "R$ 1.234,50"},
      {1234.5, "\"R$\" #,##0.00_);[Red]\\(\"R$\" #,##0.00\\)", "R$ 1.234,50 "},
      {12345.678, "0.00E+00", "1,23E+04"},
      {46359, "dd/mm/yyyy", "03/12/2026"},
      {46359, "d-mmm-yy", "3-dez-26"},
      {46359, "dddd, d \"de\" mmmm \"de\" yyyy", "quinta-feira, 3 de dezembro de 2026"},
      {46359.75, "h:mm AM/PM", "6:00 PM"},
      {1.5, "[h]:mm:ss", "36:00:00"},
      {60, "dd/mm/yyyy", "29/02/1900"},
      {61, "dd/mm/yyyy", "01/03/1900"},
      {0.1 + 0.2, "General", "0,3"},
      {3.14159265358979, "General", "3,141592654"},
      {-42, "General", "-42"},
      {-0.001, "0.00", "0,00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatCellNumber(c.value, c.format), c.text) << c.format << " " << c.value;
  // With the third argument true, serial 0 falls on 01/01/1904, the start of the 1904 date system.
  EXPECT_EQ(formatCellNumber(0, builtinFormat(14), true), "01/01/1904");
}

}  // namespace
}  // namespace transfer
