// _CSVDBF called by name as the system's programs call it, the tables it makes read back by
// python3-dbfread.
#include "lib/transfer/csv_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "lib/transfer/transfer_test_support.h"
#include "tests/support/temp_dir.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/variables.h"

namespace transfer {
namespace {

namespace fs = std::filesystem;
using testing::readBack;
using testing::record;

class CsvImport : public testing::TransferFolder {
 protected:
  rt::Value import(std::vector<rt::Value> args) { return rt::registry().call("_CSVDBF", std::move(args)); }
  // Imports the file as a named (not temporary) table and reads it back.
  std::vector<std::string> importAndRead(const std::string& file, std::vector<rt::Value> extra = {}) {
    std::vector<rt::Value> args{rt::Value(file)};
    for (auto& v : extra) args.push_back(v);
    while (args.size() < 4) args.emplace_back();
    args[3] = rt::Value(false);
    const std::string name = import(args).text();
    EXPECT_EQ(name.rfind("TM", 0), 0u) << name;
    EXPECT_EQ(name.find('.'), std::string::npos) << name;
    return readBack(name + ".DBF");
  }
};

TEST_F(CsvImport, HeaderNamesQuotedSeparatorsAndWidths) {
  screen();
  write("precos.csv",
        "Código;Descrição do produto;;Preço\r\n"
        "1;\"Peça; grande\";;'10,50'\r\n"
        "\r\n"
        ";;;\r\n"
        "a;\"b;c\";d\r\n"
        "\"X;'Y'\r\n");
  EXPECT_EQ(
      importAndRead("precos.csv"),
      (std::vector<std::string>{
          R"([["CODIGO", "C", 2, 0], ["CAMPO1", "C", 12, 0], ["CAMPO2", "C", 1, 0], ["PRECO", "C", 5, 0]])",
          record(R"({"CODIGO": "1", "CAMPO1": "Peca  grande", "CAMPO2": "", "PRECO": "10,50"})"),
          record(R"({"CODIGO": "a", "CAMPO1": "b c", "CAMPO2": "d", "PRECO": ""})"),
          record(R"({"CODIGO": "\"X", "CAMPO1": "Y", "CAMPO2": "", "PRECO": ""})")}));
  EXPECT_TRUE(handler.records.empty());
}

TEST_F(CsvImport, BlankLineBeforeTheHeaderImportsTheHeaderToo) {
  screen();
  write("a.csv", "  \r\nNome;Cidade\r\nAna;Rio\r\n");
  EXPECT_EQ(importAndRead("a.csv"),
            (std::vector<std::string>{R"([["NOME", "C", 4, 0], ["CIDADE", "C", 6, 0]])",
                                      record(R"({"NOME": "Nome", "CIDADE": "Cidade"})"),
                                      record(R"({"NOME": "Ana", "CIDADE": "Rio"})")}));
}

TEST_F(CsvImport, WithoutHeaderTheSeparatorsAfterTheFirstLineCount) {
  screen();
  struct Case {
    const char* text;
    std::vector<std::string> table;
  } cases[] = {
      {"a;b;c\r\nd;e;f;g\r\nh;i;j\r\n",
       {R"([["CAMPO0", "C", 1, 0], ["CAMPO1", "C", 1, 0], ["CAMPO2", "C", 1, 0], ["CAMPO3", "C", 1, 0]])",
        record(R"({"CAMPO0": "a", "CAMPO1": "b", "CAMPO2": "c", "CAMPO3": ""})"),
        record(R"({"CAMPO0": "d", "CAMPO1": "e", "CAMPO2": "f", "CAMPO3": "g"})"),
        record(R"({"CAMPO0": "h", "CAMPO1": "i", "CAMPO2": "j", "CAMPO3": ""})")}},
      {"d;e;f;g\r\na;b;c\r\nh;i;j\r\n",
       {R"([["CAMPO0", "C", 1, 0], ["CAMPO1", "C", 1, 0], ["CAMPO2", "C", 1, 0]])",
        record(R"({"CAMPO0": "d", "CAMPO1": "e", "CAMPO2": "f"})"),
        record(R"({"CAMPO0": "a", "CAMPO1": "b", "CAMPO2": "c"})"),
        record(R"({"CAMPO0": "h", "CAMPO1": "i", "CAMPO2": "j"})")}},
  };
  for (const Case& c : cases) {
    write("n.csv", c.text);
    EXPECT_EQ(importAndRead("n.csv", {rt::Value(), rt::Value(true)}), c.table) << c.text;
  }
}

// The same rows written in each encoding a CSV file comes in give the same table: accents
// kept in code page 850 with mode 0, removed with the default mode.
TEST_F(CsvImport, EncodingDecidedByContent) {
  screen();
  const std::string utf8 = "Produto;Descrição\r\nAÇÃO;Pão de açúcar – 1ª\r\nÉ;ñ ü ô\r\n";
  const std::string cp850 = rt::utf8ToCp850(utf8.substr(0, utf8.find("–"))) + "-" +
                            rt::utf8ToCp850(utf8.substr(utf8.find("–") + 3));
  std::string w1252;
  for (char32_t cp : std::u32string(U"Produto;Descrição\r\nAÇÃO;Pão de açúcar \u2013 1ª\r\nÉ;ñ ü ô\r\n"))
    w1252 += cp == 0x2013 ? '\x96' : static_cast<char>(cp);
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"utf8", utf8}, {"bom", "\xEF\xBB\xBF" + utf8}, {"w1252", w1252}, {"cp850", cp850}};
  for (const auto& f : files) {
    write("e.csv", f.bytes);
    EXPECT_EQ(importAndRead("e.csv", {rt::Value(), rt::Value(), rt::Value(), rt::Value(), rt::Value(0)}),
              (std::vector<std::string>{R"([["PRODUTO", "C", 4, 0], ["DESCRICAO", "C", 18, 0]])",
                                        record(R"({"PRODUTO": "AÇÃO", "DESCRICAO": "Pão de açúcar - 1ª"})"),
                                        record(R"({"PRODUTO": "É", "DESCRICAO": "ñ ü ô"})")}))
        << f.name;
    EXPECT_EQ(importAndRead("e.csv"),
              (std::vector<std::string>{R"([["PRODUTO", "C", 4, 0], ["DESCRICAO", "C", 18, 0]])",
                                        record(R"({"PRODUTO": "ACAO", "DESCRICAO": "Pao de acucar - 1a"})"),
                                        record(R"({"PRODUTO": "E", "DESCRICAO": "n u o"})")}))
        << f.name;
  }
}

TEST_F(CsvImport, LineEndsAndLongLines) {
  screen();
  // Line feeds alone end the lines of a file whose first line feed has no carriage return.
  write("lf.csv", "A;B\nx;y\r\nz;w\n");
  EXPECT_EQ(importAndRead("lf.csv"),
            (std::vector<std::string>{R"([["A", "C", 1, 0], ["B", "C", 1, 0]])",
                                      record(R"({"A": "x", "B": "y"})"), record(R"({"A": "z", "B": "w"})")}));
  // In a file of carriage-return line feed pairs a lone line feed or carriage return is a
  // blank; a line longer than the width goes on in the next line read.
  write("crlf.csv", "A;B\r\nx\ny;1\r2\r\n123456789;abcdefgh\r\n");
  EXPECT_EQ(importAndRead("crlf.csv", {rt::Value(10)}),
            (std::vector<std::string>{
                R"([["A", "C", 9, 0], ["B", "C", 3, 0]])", record(R"({"A": "x y", "B": "1 2"})"),
                record(R"({"A": "123456789", "B": ""})"), record(R"({"A": "abcdefgh", "B": ""})")}));
}

// The columns are sized on the lines as they read decoded, whether the sizing was done
// while the file was learnt or by a pass of its own: Windows-1252 typographic quotes (93 and
// 94) are double quotes, a lone carriage return is a blank that the trimming takes away.
TEST_F(CsvImport, ColumnsSizedOnTheDecodedLines) {
  screen();
  const struct {
    std::string bytes;
    std::vector<std::string> table;
  } cases[] = {
      {"Descri\xE7\xE3o;Observa\xE7\xE3o\r\nA\xE7\xE3o;\x93Pre\xE7o; a\xE7\xE3o\x94\r\n",
       {R"([["DESCRICAO", "C", 4, 0], ["OBSERVACAO", "C", 11, 0]])",
        record(R"({"DESCRICAO": "Acao", "OBSERVACAO": "Preco  acao"})")}},
      {"A;B\r\n1;xy\r\r\n2;z\r\n",
       {R"([["A", "C", 1, 0], ["B", "C", 2, 0]])", record(R"({"A": "1", "B": "xy"})"),
        record(R"({"A": "2", "B": "z"})")}},
  };
  for (const auto& c : cases) {
    write("d.csv", c.bytes);
    EXPECT_EQ(importAndRead("d.csv"), c.table) << c.bytes;
  }
}

// Lines met across the megabyte pieces the file is read in: one whose carriage return is the
// last byte of a piece and its line feed the first of the next, one that goes on past the
// piece; each is the longest of its file and sizes its column.
TEST_F(CsvImport, LinesAcrossThePiecesReadSizeTheirColumns) {
  screen();
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  for (const std::size_t past : {std::size_t{0}, std::size_t{10}}) {
    std::string text = "A;B\r\n";
    std::vector<std::string> records;
    auto add = [&](char key, std::size_t length) {
      const std::string value(length, key == '1' ? 'v' : 'w');
      text += std::string(1, key) + ";" + value + "\r\n";
      records.push_back(record(R"({"A": ")" + std::string(1, key) + R"(", "B": ")" + value + R"("})"));
    };
    while (kPiece - text.size() > 2500) add('1', 996);
    // "2;", the value, then the carriage return at the piece's last byte (and `past` later).
    const std::size_t longest = kPiece - text.size() - 3 + past;
    add('2', longest);
    add('1', 996);
    write("p.csv", text);
    std::vector<std::string> expected{R"([["A", "C", 1, 0], ["B", "C", )" + std::to_string(longest) +
                                      ", 0]]"};
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(importAndRead("p.csv"), expected) << past;
  }
}

// The records go to the table a piece of the file at a time: 2 500 records of 908 bytes (the
// longest value, of line 1 799, is 903 long) come from three pieces, and every record arrives
// in its place.
TEST_F(CsvImport, RecordsAcrossTheBlocksWrittenArriveInOrder) {
  screen();
  std::string text = "Numero;Texto\r\n";
  std::vector<std::string> expected{R"([["NUMERO", "C", 4, 0], ["TEXTO", "C", 903, 0]])"};
  for (int i = 1; i <= 2500; ++i) {
    const std::string number = std::to_string(i);
    const std::string value = std::string(static_cast<std::size_t>(i % 900), 'x') + number;
    text += number + ";\"" + value + "\"\r\n";
    expected.push_back(record(R"({"NUMERO": ")" + number + R"(", "TEXTO": ")" + value + R"("})"));
  }
  write("blocos.csv", text);
  EXPECT_EQ(importAndRead("blocos.csv"), expected);
}

// A file whose line ends are all whole is read a piece at a time on several threads; one with
// a carriage return read as a blank is read line by line. A carriage return as the file's last
// byte only adds a blank to its last line, which the import trims away, so both forms of a
// file make the same table byte for byte: files of several pieces with quotes, separators
// inside quotes, doubled quotes, accents in either encoding, lines cut to the width, no header,
// and a column so wide against its short lines that a piece's records fill several blocks.
TEST_F(CsvImport, ReadInPiecesOrLineByLineTheTableIsTheSame) {
  screen();
  std::uint64_t seed = 2046;
  auto next = [&] { return (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  const std::string latin[] = {"Peça", "\"São; Paulo\"", "", "'x'", "\"\"duplo\"\"", "a\"b", "  ", "\"fim;\"", "ção"};
  auto lines = [&](bool utf8, std::size_t bytes) {
    std::string text = "Código;Descrição;Preço\r\n";
    while (text.size() < bytes) {
      const std::size_t fields = next() % 5 + 1;
      for (std::size_t f = 0; f < fields; ++f) {
        if (f > 0) text += ';';
        text += latin[next() % std::size(latin)] + std::string(next() % 3 == 0 ? next() % 90 : 0, 'z');
      }
      text += "\r\n";
    }
    if (utf8) return text;
    std::string latin1;  // the accented letters, of U+00C0..U+00FF, each in its one byte
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == 0xC3)
        latin1 += static_cast<char>(0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F));
      else
        latin1 += text[i];
    }
    return latin1;
  };
  // The table's bytes, its date of last change left out.
  auto imported = [&](const std::string& bytes, std::vector<rt::Value> extra) {
    write("e.csv", bytes);
    std::vector<rt::Value> args{rt::Value("e.csv")};
    for (auto& v : extra) args.push_back(v);
    while (args.size() < 4) args.emplace_back();
    args[3] = rt::Value(false);
    const std::string name = import(args).text();
    std::string table = testsupport::readFile(dir / (name + ".DBF"));
    fs::remove(dir / (name + ".DBF"));
    if (table.size() > 4) table.replace(1, 3, "\0\0\0", 3);
    return table;
  };
  const struct {
    std::string bytes;
    std::vector<rt::Value> extra;
  } cases[] = {
      {lines(false, 2500000), {}},
      {lines(true, 2500000), {rt::Value(40)}},
      {lines(false, 1500000), {rt::Value(), rt::Value(true)}},
      {"A;B\r\n" + std::string(100, 'w') + ";b\r\n" + [] {
         std::string many;
         while (many.size() < 1200000) many += "a;b\r\n";
         return many;
       }(),
       {}},
  };
  for (const auto& c : cases) {
    const std::string inPieces = imported(c.bytes, c.extra);
    const std::string lineByLine = imported(c.bytes + "\r", c.extra);
    ASSERT_GT(inPieces.size(), c.bytes.size() / 4);
    EXPECT_TRUE(inPieces == lineByLine) << c.bytes.substr(0, 80);
  }
}

TEST_F(CsvImport, HeaderTextsReachTheCallersList) {
  screen();
  rt::variables().set("_CabecCSV", rt::Value::array());
  write("h.csv", "\"Código\";;Preço unit.;Nº\r\n1;2;3;4\r\n");
  const std::vector<std::string> table = importAndRead("h.csv");
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table[0],
            R"([["CODIGO", "C", 1, 0], ["CAMPO1", "C", 1, 0], ["CAMPO2", "C", 1, 0], ["NO", "C", 1, 0]])");
  const rt::Value texts = rt::variables().get("_CabecCSV");
  ASSERT_TRUE(texts.isArray());
  std::vector<std::string> got;
  for (const rt::Value& v : texts.arr()) got.push_back(rt::cp850ToUtf8(v.text()));
  EXPECT_EQ(got, (std::vector<std::string>{"Código", "Preço unit.", "Nº"}));
}

TEST_F(CsvImport, TemporaryTableGivesItsFullPathClosed) {
  screen();
  write("t.csv", "A\r\n1\r\n");
  const std::string path = import({rt::Value("t.csv")}).text();
  EXPECT_EQ(fs::path(path).parent_path(), fs::canonical(dir.path()));
  EXPECT_EQ(fs::path(path).extension(), ".DBF");
  EXPECT_EQ(ts::store().areaOf(fs::path(path).stem().string()), 0) << "closed";
  EXPECT_EQ(readBack(path), (std::vector<std::string>{R"([["A", "C", 1, 0]])", record(R"({"A": "1"})")}));
}

// Files no table can come from: the reason in an alert, and no table left behind.
TEST_F(CsvImport, BadInputGivesAMessageAndNoTable) {
  std::string manyColumns = "C0";
  for (int i = 1; i < 2047; ++i) manyColumns += ";C" + std::to_string(i);
  std::string wideHeader;
  for (int i = 0; i < 25; ++i) wideHeader += (i ? ";C" : "C") + std::to_string(i);
  std::string wideRow;
  for (int i = 0; i < 25; ++i) wideRow += (i ? ";" : "") + std::string(3000, 'v');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> message;
  } cases[] = {
      {"binary",
       std::string("PK\x03\x04\x00\x00\x01\x02", 8) + "A;B\r\n",
       {"O arquivo bad.csv", "não é um arquivo de texto (CSV)."}},
      {"empty", "", {"O arquivo bad.csv", "não tem dados para importar."}},
      {"blank lines", " \r\n\r\n  \r\n", {"O arquivo bad.csv", "não tem dados para importar."}},
      {"10 MB line",
       "A;B\r\n" + std::string(10 << 20, 'x') + "\r\n",
       {"A linha 2 do arquivo bad.csv", "tem mais de 1048576 caracteres: não é um arquivo CSV."}},
      {"names clash",
       "Preço;Preco\r\n1;2\r\n",
       {"O cabeçalho do arquivo bad.csv", "repete o nome de campo PRECO.",
        "Dê um nome diferente a cada coluna."}},
      {"CAMPO clash",
       "A;;CAMPO1\r\n1;2;3\r\n",
       {"O cabeçalho do arquivo bad.csv", "repete o nome de campo CAMPO1.",
        "Dê um nome diferente a cada coluna."}},
      {"columns",
       manyColumns + "\r\n1\r\n",
       {"O arquivo bad.csv tem 2047 colunas", "e uma tabela comporta no máximo 2046."}},
      {"record length",
       wideHeader + "\r\n" + wideRow + "\r\n",
       {"As colunas do arquivo bad.csv somam 75000 caracteres", "e um registro comporta no máximo 65534."}},
      {"missing", "", {"Não foi possível abrir o arquivo", "nada.csv", "dos error 2"}},
  };
  for (const auto& c : cases) {
    auto& s = screen(std::string(1, static_cast<char>(ui::testing::kSnapshotKey)) + "\r");
    const std::string file = std::string(c.what) == "missing" ? "nada.csv" : "bad.csv";
    if (file == "bad.csv") write(file, c.bytes);
    const std::string before = s.row(24);
    // Lines up to 100000 characters, so the long lines stay whole.
    EXPECT_EQ(import({rt::Value(file), rt::Value(100000), rt::Value(), rt::Value(false)}).text(), "")
        << c.what;
    std::vector<std::string> rows;
    for (const std::string& r : s.dialogRows()) rows.push_back(rt::cp850ToUtf8(r));
    ASSERT_FALSE(rows.empty()) << c.what;
    rows.pop_back();  // the button
    while (!rows.empty() && rows.back().empty()) rows.pop_back();

    EXPECT_EQ(rows, c.message) << c.what;
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.csv"})) << c.what;
    EXPECT_EQ(s.row(24), before) << "the screen is restored: " << c.what;
  }
  EXPECT_TRUE(handler.records.empty());
}

}  // namespace
}  // namespace transfer
