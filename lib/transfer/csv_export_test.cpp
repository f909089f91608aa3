// _DBFCSV called by name; the files it writes read back with Python's csv module.
#include "lib/transfer/csv_export.h"

#include <gtest/gtest.h>

#include "lib/transfer/transfer_test_support.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/settings.h"

namespace transfer {
namespace {

rt::Value call(const char* name, std::vector<rt::Value> args = {}) {
  return rt::registry().call(name, std::move(args));
}

// The rows Python's csv module reads (separator ";", code page 850), one JSON list per line.
std::string readWithPython(const std::string& file) {
  const std::string script =
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding='cp850') as f:\n"
      "    for row in csv.reader(f, delimiter=';'):\n"
      "        print(json.dumps(row, ensure_ascii=False))\n";
  return tables::testing::runCommand("/usr/bin/python3 -c \"" + script + "\" '" + file + "' 2>&1");
}

class CsvExport : public testing::TransferFolder {
 protected:
  void SetUp() override {
    TransferFolder::SetUp();
    ASSERT_TRUE(ts::store().create("PRODUTOS", {{"CODIGO", 'C', 6, 0},
                                                {"NOME", 'C', 24, 0},
                                                {"PRECO", 'N', 8, 2},
                                                {"DATA", 'D', 8, 0},
                                                {"ATIVO", 'L', 1, 0},
                                                {"OBS", 'M', 10, 0}}));
    ASSERT_TRUE(ts::store().open({"PRODUTOS", "", ts::OpenMode::Exclusive}));
    ts::WorkArea* a = ts::store().currentArea();
    struct Row {
      const char* codigo;
      std::string nome;
      double preco;
      int day;
      bool ativo;
      std::string obs;
    } rows[] = {{"001", "Peça \"grande\"; azul"_cp850.str(), 12.5, 3, true, "duas\r\nlinhas"},
                {"002", "  Açúcar"_cp850.str(), 0, 0, false, ""},
                {"003", "Sal", 1234.75, 28, true, "x;y"}};
    for (const Row& r : rows) {
      a->appendBlank();
      a->fieldPut("CODIGO", rt::Value(r.codigo));
      a->fieldPut("NOME", rt::Value(r.nome));
      a->fieldPut("PRECO", rt::Value::number(r.preco, 2));
      if (r.day) a->fieldPut("DATA", rt::Value(rt::Date::fromYmd(2026, 12, r.day)));
      a->fieldPut("ATIVO", rt::Value(r.ativo));
      a->fieldPut("OBS", rt::Value::memo(r.obs));
    }
    ts::store().closeAll();
  }
};

TEST_F(CsvExport, WholeTableWithHeader) {
  screen();
  call("_DBFCSV", {rt::Value("produtos.dbf")});
  const std::string text = testsupport::readFile(dir / "produtos.CSV");
  EXPECT_EQ(rt::cp850ToUtf8(text),
            "CODIGO;NOME;PRECO;DATA;ATIVO;OBS\r\n"
            "\"001\";\"Peça grande azul\";12,50;03/12/26;Verdadeiro;duas\nlinhas\r\n"
            "\"002\";\"Açúcar\";0,00;/  /;Falso;\r\n"
            "\"003\";\"Sal\";1234,75;28/12/26;Verdadeiro;xy\r\n");
  EXPECT_EQ(ts::store().areaOf("DbfCsv"), 0) << "closed again";
  EXPECT_TRUE(handler.records.empty());
}

// A table of character fields only, read straight from its file: values of every width
// around the sixteen bytes looked at in one step (empty, full, with blanks on both sides),
// and lines that hold a quote or the separator, which go the general way.
TEST_F(CsvExport, CharacterFieldsOfEveryWidthAroundSixteen) {
  screen();
  ASSERT_TRUE(ts::store().create(
      "TEXTOS",
      {{"A", 'C', 1, 0}, {"B", 'C', 15, 0}, {"C", 'C', 16, 0}, {"D", 'C', 17, 0}, {"E", 'C', 40, 0}}));
  ASSERT_TRUE(ts::store().open({"TEXTOS", "", ts::OpenMode::Exclusive}));
  ts::WorkArea* a = ts::store().currentArea();
  const std::vector<std::vector<std::string>> rows = {
      {"x", "  dois  ", "dezesseis bytes!", "dezessete bytes!!", ""},
      {"", "quinze bytes ok", "  meio", " a b ", "0123456789012345678901234567890123456789"},
      {"y", "diz \"oi\"", "c", "d", "e"},
      {"z", "a;b", "c", "d", "e"},
      {"", "", "", "", ""},
  };
  for (const auto& row : rows) {
    a->appendBlank();
    for (std::size_t i = 0; i < row.size(); ++i) a->fieldPut(static_cast<int>(i + 1), rt::Value(row[i]));
  }
  ts::store().closeAll();
  call("_DBFCSV", {rt::Value("textos")});
  EXPECT_EQ(testsupport::readFile(dir / "textos.CSV"),
            "A;B;C;D;E\r\n"
            "\"x\";\"dois\";\"dezesseis bytes!\";\"dezessete bytes!!\";\"\"\r\n"
            "\"\";\"quinze bytes ok\";\"meio\";\"a b\";\"0123456789012345678901234567890123456789\"\r\n"
            "\"y\";\"diz oi\";\"c\";\"d\";\"e\"\r\n"
            "\"z\";\"ab\";\"c\";\"d\";\"e\"\r\n"
            "\"\";\"\";\"\";\"\";\"\"\r\n");
  EXPECT_TRUE(handler.records.empty());
}

// More than a megabyte of lines, written out a megabyte at a time: the plain lines and the
// ones holding a quote (every 997th), which go the general way, keep their order across
// every write.
TEST_F(CsvExport, LinesPastAMegabyteKeepTheirOrder) {
  screen();
  ASSERT_TRUE(ts::store().create("MUITOS", {{"CODIGO", 'C', 8, 0}, {"NOME", 'C', 100, 0}}));
  ASSERT_TRUE(ts::store().open({"MUITOS", "", ts::OpenMode::Exclusive}));
  std::string records;  // each: the deletion flag, then the fields padded with blanks
  std::string expected = "CODIGO;NOME\r\n";
  for (int i = 1; i <= 20000; ++i) {
    const std::string code = std::to_string(i);
    const std::string name = "nome " + std::string(static_cast<std::size_t>(i % 90 + 1), 'x');
    const std::string stored = i % 997 == 0 ? "diz \"" + name + "\"" : name;
    records +=
        " " + code + std::string(8 - code.size(), ' ') + stored + std::string(100 - stored.size(), ' ');
    expected += "\"" + code + "\";\"" + (i % 997 == 0 ? "diz " + name : name) + "\"\r\n";
  }
  ASSERT_TRUE(ts::store().currentArea()->appendRecords(records));
  ts::store().closeAll();
  call("_DBFCSV", {rt::Value("muitos")});
  const std::string text = testsupport::readFile(dir / "muitos.CSV");
  EXPECT_GT(text.size(), std::size_t{1} << 20);
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(handler.records.empty());
}

// Another separator, header texts by position, quoted memos, a skipped last field (which
// leaves the trailing separator), a filter and the message with its percentage.
TEST_F(CsvExport, OptionsReadBackByPythonCsv) {
  auto& s = screen();
  call("_DBFCSV",
       {rt::Value("PRODUTOS"), rt::Value("saida.txt"), rt::Value(";"), rt::Value("ATIVO"), rt::Value(true),
        rt::Value(false), rt::list("Código"_cp850.str(), rt::Value(), "Preço"_cp850.str()), rt::Value(true),
        rt::list("obs", "DATA")});
  EXPECT_EQ(rt::cp850ToUtf8(testsupport::readFile(dir / "saida.txt")),
            "Código;NOME;Preço;ATIVO;\r\n"
            "\"001\";\"Peça grande azul\";12,50;Verdadeiro;\r\n"
            "\"003\";\"Sal\";1234,75;Verdadeiro;\r\n");
  EXPECT_EQ(readWithPython((dir / "saida.txt").string()),
            "[\"Código\", \"NOME\", \"Preço\", \"ATIVO\", \"\"]\n"
            "[\"001\", \"Peça grande azul\", \"12,50\", \"Verdadeiro\", \"\"]\n"
            "[\"003\", \"Sal\", \"1234,75\", \"Verdadeiro\", \"\"]\n");
  EXPECT_EQ(rt::rtrim(s.row(24)), "Gerando arquivo saida.txt, aguarde ... 100%");

  call("_DBFCSV", {rt::Value("PRODUTOS"), rt::Value("outro.csv"), rt::Value("|"), rt::Value(), rt::Value(),
                   rt::Value(true), rt::Value(), rt::Value(true)});
  EXPECT_EQ(rt::cp850ToUtf8(testsupport::readFile(dir / "outro.csv")),
            "\"001\"|\"Peça grande; azul\"|12,50|03/12/26|Verdadeiro|\"duas\nlinhas\"\r\n"
            "\"002\"|\"Açúcar\"|0,00|/  /|Falso|\"\"\r\n"
            "\"003\"|\"Sal\"|1234,75|28/12/26|Verdadeiro|\"x;y\"\r\n");
}

// A table the caller has open is exported from its own area, which stays open and selected
// as the caller left things.
TEST_F(CsvExport, TableTheCallerHasOpen) {
  screen();
  ASSERT_TRUE(ts::store().create("OUTRA", {{"X", 'C', 1, 0}}));
  ASSERT_TRUE(ts::store().open({"OUTRA", "", ts::OpenMode::Shared}));
  const int outra = ts::store().current();
  ASSERT_TRUE(ts::store().open({"PRODUTOS", "", ts::OpenMode::Shared}));
  const int produtos = ts::store().current();
  ts::store().currentArea()->goTo(3);
  ts::store().select(outra);
  call("_DBFCSV", {rt::Value("PRODUTOS"), rt::Value("aberta.csv"), rt::Value(), rt::Value("PRECO > 100")});
  EXPECT_EQ(rt::cp850ToUtf8(testsupport::readFile(dir / "aberta.csv")),
            "CODIGO;NOME;PRECO;DATA;ATIVO;OBS\r\n\"003\";\"Sal\";1234,75;28/12/26;Verdadeiro;xy\r\n");
  EXPECT_EQ(ts::store().current(), outra);
  EXPECT_NE(ts::store().area(produtos), nullptr) << "still open";
}

TEST_F(CsvExport, LongNamesShortenedInTheMessage) {
  EXPECT_EQ(exportMessage("C:\\EXPORTACAO\\PRODUTOS-2026.CSV"),
            "Gerando arquivo ...AO\\PRODUTOS-2026.CSV, aguarde ...");
  EXPECT_EQ(exportMessage("A.CSV"), "Gerando arquivo A.CSV, aguarde ...");
}

TEST_F(CsvExport, EscAnsweredSimCancelsAndKeepsTheLinesWritten) {
  auto& s = screen("\x1bS");
  call("_DBFCSV", {rt::Value("PRODUTOS")});
  EXPECT_EQ(testsupport::readFile(dir / "PRODUTOS.CSV"), "CODIGO;NOME;PRECO;DATA;ATIVO;OBS\r\n");
  // On the row below the cursor, the row alone.
  int found = -1;
  for (int r = 0; r < 25; ++r)
    if (rt::rtrim(s.row(r)) == "Cancelado pelo usuario") found = r;
  EXPECT_GE(found, 0) << scr::screen().screenText();
}

// A table of numbers, dates and logicals read straight from its file: numbers in their written
// form and the others, the same date over and over and then another, under the date format set
// and with separators that the value texts hold (and lose).
TEST_F(CsvExport, NumbersDatesAndLogicalsReadStraightFromTheFile) {
  screen();
  ASSERT_TRUE(ts::store().create("VALORES", {{"PRECO", 'N', 8, 2}, {"DATA", 'D', 8, 0}, {"OK", 'L', 1, 0}}));
  ASSERT_TRUE(ts::store().open({"VALORES", "", ts::OpenMode::Exclusive}));
  const std::string records = std::string(" ") + "   12.50" + "20261203" + "T" +  // written forms
                              " " + "  -12.50" + "20261203" + "F" +               //
                              " " + "   -0.00" + "20261203" + "?" +               // a negative zero
                              " " + "  007.10" + "20261231" + "t" +               // a leading zero
                              " " + "1.5     " + "        " + "Y" +               // left-aligned, no date
                              " " + "        " + "20260231" + " ";                // a date that is none
  ASSERT_TRUE(ts::store().currentArea()->appendRecords(records));
  ts::store().closeAll();
  rt::ScopedSetting format(rt::SetId::DateFormat, rt::Value("dd/mm/yyyy"));
  const struct {
    const char* separator;
    std::string file;
  } cases[] = {
      {";",
       "PRECO;DATA;OK\r\n12,50;03/12/2026;Verdadeiro\r\n-12,50;03/12/2026;Falso\r\n0,00;03/12/2026;Falso\r\n"
       "7,10;31/12/2026;Verdadeiro\r\n1,50;/  /;Verdadeiro\r\n0,00;/  /;Falso\r\n"},
      {",",
       "PRECO,DATA,OK\r\n1250,03/12/2026,Verdadeiro\r\n-1250,03/12/2026,Falso\r\n000,03/12/2026,Falso\r\n"
       "710,31/12/2026,Verdadeiro\r\n150,/  /,Verdadeiro\r\n000,/  /,Falso\r\n"},
      {"/",
       "PRECO/DATA/OK\r\n12,50/03122026/Verdadeiro\r\n-12,50/03122026/Falso\r\n0,00/03122026/Falso\r\n"
       "7,10/31122026/Verdadeiro\r\n1,50//Verdadeiro\r\n0,00//Falso\r\n"},
  };
  for (const auto& c : cases) {
    call("_DBFCSV", {rt::Value("VALORES"), rt::Value("valores.csv"), rt::Value(c.separator)});
    EXPECT_EQ(testsupport::readFile(dir / "valores.csv"), c.file) << c.separator;
  }
}

// A character-only table read straight from its file goes by records in runs between the
// looks at the keyboard: Esc there stops it as well, and answered "Não" lets it write to the
// end with its message at 100%.
TEST_F(CsvExport, EscOnACharacterOnlyTable) {
  ASSERT_TRUE(ts::store().create("NOMES", {{"CODIGO", 'C', 6, 0}, {"NOME", 'C', 20, 0}}));
  ASSERT_TRUE(ts::store().open({"NOMES", "", ts::OpenMode::Exclusive}));
  std::string records;
  std::string lines;
  for (int i = 1; i <= 1500; ++i) {
    const std::string code = std::to_string(i);
    records += " " + code + std::string(6 - code.size(), ' ') + "nome" + std::string(16, ' ');
    lines += "\"" + code + "\";\"nome\"\r\n";
  }
  ASSERT_TRUE(ts::store().currentArea()->appendRecords(records));
  ts::store().closeAll();
  const struct {
    const char* keys;
    std::string file;
    const char* bottomRow;
    bool cancelled;
  } cases[] = {
      {"\x1bS", "CODIGO;NOME\r\n", "Gerando arquivo nomes.csv, aguarde ... 0%", true},
      {"\x1bN", "CODIGO;NOME\r\n" + lines, "Gerando arquivo nomes.csv, aguarde ... 100%", false},
  };
  for (const auto& c : cases) {
    auto& s = screen(c.keys);
    call("_DBFCSV", {rt::Value("NOMES"), rt::Value("nomes.csv"), rt::Value(), rt::Value(), rt::Value(true)});
    EXPECT_EQ(testsupport::readFile(dir / "nomes.csv"), c.file) << c.keys;
    EXPECT_EQ(rt::rtrim(s.row(24)), c.bottomRow) << c.keys;
    bool shown = false;
    for (int r = 0; r < 25; ++r) shown = shown || rt::rtrim(s.row(r)) == "Cancelado pelo usuario";
    EXPECT_EQ(shown, c.cancelled) << scr::screen().screenText();
  }
}

}  // namespace
}  // namespace transfer
