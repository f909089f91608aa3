// RELGERAL: the bytes of a small two-page listing, compared with a fixture written by hand
// from the page layout; a wide listing's rules; cancelling; an unusable print file.
#include "lib/print/table_report.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/print/print_test_support.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/runtime/date.h"
#include "platform/runtime/registry.h"

namespace lprint {
namespace {

using testing::kLook;
using testing::PrintFolder;

// PEDIDOS (NUMERO C 6, VALOR N 8 2, CLIENTE C 4) and CLIENTES (CODIGO C 4, NOME C 10) with
// the index CLIENTES.NTX on CODIGO.
void makeTables() {
  ts::TableStore& store = ts::store();
  ASSERT_TRUE(store.create("PEDIDOS", {{"NUMERO", 'C', 6, 0}, {"VALOR", 'N', 8, 2}, {"CLIENTE", 'C', 4, 0}}));
  ASSERT_TRUE(store.create("CLIENTES", {{"CODIGO", 'C', 4, 0}, {"NOME", 'C', 10, 0}}));
  // CLIENTES is opened exclusively to create its index, then closed so that the report opens it
  // itself.
  ASSERT_TRUE(store.open({"CLIENTES", "", ts::OpenMode::Exclusive}));
  for (auto [code, name] : {std::pair{"C1", "ANA"}, std::pair{"C2", "BRUNO"}}) {
    store.currentArea()->appendBlank();
    store.currentArea()->fieldPut("CODIGO", rt::Value(code));
    store.currentArea()->fieldPut("NOME", rt::Value(name));
  }
  // The index on CODIGO is what the lookup detail seeks in when the report opens
  // "CLIENTES|CLIENTES".
  ts::IndexRequest index;
  index.file = "CLIENTES";
  index.key = "CODIGO";
  ASSERT_TRUE(store.currentArea()->createIndex(index));
  store.close();
  // PEDIDOS stays open and current, so it is the report's main area.
  ASSERT_TRUE(store.open({"PEDIDOS", "", ts::OpenMode::Shared}));
  struct Order {
    const char* number;
    int cents;
    const char* client;
  } orders[] = {{"000001", 15000, "C2"}, {"000002", -500, "C1"}, {"000003", 2050, "C1"},
                {"000004", 99, "C2"},    {"000005", 100000, "C1"}};
  for (const Order& o : orders) {
    ts::WorkArea* a = store.currentArea();
    a->appendBlank();
    a->fieldPut("NUMERO", rt::Value(o.number));
    // The cents are stored with two decimals: 15000 is stored as 150.00 and -500 as -5.00.
    a->fieldPut("VALOR", rt::Value::number(o.cents / 100.0, 2));
    a->fieldPut("CLIENTE", rt::Value(o.client));
    a->unlockAll();
  }
  store.currentArea()->goTop();
}

rt::Value report(std::string_view title, int lines, int widest) {
  // The page-start text, plus "*1" and "*2" as the texts under the two rules, so each one can be
  // found in the expected bytes.
  return rt::list(std::string(title), lines, widest, "\x1B@", "*1", "*2");
}

rt::Value headings() {
  return rt::Value::array({rt::list("NUMERO", 0, 0, 1), rt::list("VALOR", 10, 0, 1), rt::list("CLIENTE", 22, 0, 1)});
}

rt::Value details() {
  // NOME comes from table 1, sought by the main record's CLIENTE. The literal "ok" at column 30 is
  // the only item that advances, so each record takes one line.
  return rt::Value::array({rt::list("NUMERO", 0, 0, 1), rt::list("VALOR", 10, 0, 1),
                           rt::list("NOME", 22, 0, 1, 1, "CLIENTE"), rt::list("#ok", 30, 1, 1)});
}

// The print file once the report's printer target is closed.
std::string fileText(const std::string& path) {
  (void)scr::screen().setPrinterTarget("");
  std::string text;
  EXPECT_TRUE(cfg::fmemoRead(path, text));
  return text;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(TableReport, TwoPagesAsThePageLayoutSays) {
  PrintFolder f("\r");
  makeTables();
  cfg::putMemo(kCustomerSetting, false, "LOJA MODELO", "cookie.sys");
  rt::variables().set("CCOMP", rt::Value("\x0F"));
  rt::variables().set("CDESCOMP", rt::Value("\x12"));
  rt::variables().set("DISPOSITIVO", rt::Value("RELAT.PRN"));
  // The main table is left on a noted record to check that the report returns to it.
  const std::uint32_t noted = 1;
  ts::store().currentArea()->goTo(noted);

  // A while condition that holds to the end of the table, negative values skipped, and no start or
  // filter expression. Ten lines per page puts three records on page 1.
  tableReport(rt::list("CLIENTES|CLIENTES"), rt::list("!EOF()", "VALOR < 0", "", ""), report("VENDAS", 10, 80),
              headings(), details());

  const std::string rule(136, '-');
  // 114 dashes plus the 22-character trailer make up the 136 of a narrow rule.
  const std::string endRule = std::string(114, '-') + " Corvan Informatica --";
  const std::string date = rt::dateToText(rt::Date::today());
  // "VENDAS" centred in 80 columns leaves 74 spaces, 37 on each side.
  const std::string title = spaces(37) + "VENDAS" + spaces(37);
  auto top = [&](int page) {
    // The customer text is 11 characters, so 54 spaces after the overprint bring "PAG..:" to
    // column 65, which is 80 - 15. Row 4 stays blank between the two rules.
    return "\x1B@\r\nLOJA MODELO\rLOJA MODELO" + spaces(54) + "PAG..: 00" + std::to_string(page) + "\r\n" + title +
           "\r" + title + "\r" + spaces(65) + "DATA.: " + date + "\x0F\r\n" + rule + "\r\n\r\n" + rule + "\x12*1\r\n" +
           "NUMERO" + spaces(4) + "VALOR" + spaces(7) + "CLIENTE\r\n\x0F" + rule + "\x12*2";
  };
  auto line = [&](const char* number, const char* value, const char* name) {
    // NUMERO takes 6 columns and 4 spaces follow, so VALOR starts at column 10. VALOR is 8 columns
    // wide with 4 spaces after it, so NOME starts at column 22. A CR and 30 spaces then reach the
    // literal's column.
    return std::string("\r\n") + number + spaces(4) + value + spaces(4) + name + "\r" + spaces(30) + "ok";
  };
  const std::string expected = top(1) + line("000001", "  150.00", "BRUNO     ") + line("000003", "   20.50", "ANA       ") +
                               line("000004", "    0.99", "BRUNO     ") + "\r\n\x0F" + endRule + "\x12" + top(2).replace(0, 2, "\x1B@\f") +
                               line("000005", " 1000.00", "ANA       ") + "\r\n\x0F" + endRule + "\x12\f";
  EXPECT_EQ(fileText(f.path("RELAT.PRN")), expected);

  // Afterwards the listed table is closed, PEDIDOS is current on the noted record, output is back
  // on the screen and no error was recorded.
  EXPECT_EQ(ts::store().areaOf("CLIENTES"), 0) << "the listed table is closed";
  ASSERT_NE(ts::store().currentArea(), nullptr);
  EXPECT_EQ(ts::store().currentArea()->alias(), "PEDIDOS");
  EXPECT_EQ(ts::store().currentArea()->recNo(), noted) << "back on the noted record";
  EXPECT_FALSE(scr::screen().deviceIsPrinter());
  EXPECT_TRUE(f.handler.records.empty());
}

TEST(TableReport, AWideListingHasWideRulesAndALiteralItem) {
  PrintFolder f("\r");
  makeTables();
  rt::variables().set("DISPOSITIVO", rt::Value("LARGO.PRN"));
  // Widest 132 with a nil title gives rules of 230 and the default title. "RECNO() == 1" lets one
  // record through, and the literal prints twice at column 5.
  tableReport(rt::Value::array(), rt::list("RECNO() == 1", "", "", ""), rt::list(rt::Value(), rt::Value(), 132),
              rt::Value::array(), rt::Value::array({rt::list("#Total", 5, 1, 2)}));
  const std::string text = fileText(f.path("LARGO.PRN"));
  const std::string wide(230, '-');
  EXPECT_NE(text.find("\r\n" + wide + "\r\n\r\n" + wide + "\r\n"), std::string::npos) << "rules of 230";
  EXPECT_NE(text.find(rt::padCentre("R E L A T O R I O", 132)), std::string::npos) << "the default title";
  EXPECT_NE(text.find("PAG..: 001"), std::string::npos);
  EXPECT_NE(text.find("\r\n" + spaces(5) + "Total\r" + spaces(5) + "Total\r\n"), std::string::npos)
      << "printed twice at its column";
  // 208 dashes plus the 22-character trailer make up the 230 of a wide rule.
  EXPECT_NE(text.find(std::string(208, '-') + " Corvan Informatica --\f"), std::string::npos);
}

TEST(TableReport, TheLastRuleOfAFullPageDoesNotOverprintItsLastLine) {
  PrintFolder f("\r");
  makeTables();
  rt::variables().set("DISPOSITIVO", rt::Value("CHEIA.PRN"));
  // Records 1, 3 and 4 fill rows 8, 9 and 10 of a 10-line page.
  tableReport(rt::list("CLIENTES|CLIENTES"), rt::list("RECNO() <= 4", "VALOR < 0", "", ""), report("VENDAS", 10, 80),
              headings(), details());
  const std::string text = fileText(f.path("CHEIA.PRN"));
  // The end rule follows row 10 on row 11 and does not overprint it.
  const std::string tail = "000004        0.99    BRUNO     \r" + spaces(30) + "ok\r\n" + std::string(114, '-') +
                           " Corvan Informatica --\f";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(TableReport, EscPrintsNothing) {
  // Esc answers the go-ahead, so the listed table must be closed and no print file created.
  PrintFolder f("\x1B");
  makeTables();
  rt::variables().set("DISPOSITIVO", rt::Value("NADA.PRN"));
  tableReport(rt::list("CLIENTES"), rt::list("!EOF()", "", "", ""), rt::Value::array(), headings(), details());
  EXPECT_FALSE(os::exists(f.path("NADA.PRN")));
  EXPECT_EQ(ts::store().areaOf("CLIENTES"), 0);
}

TEST(TableReport, APrintFileThatCannotBeOpenedIsSaid) {
  // A folder that does not exist, and one that may not be written (not for a user who may
  // write anywhere).
  for (const char* device : {"FALTA/REL.PRN", "SOLEITURA/REL.PRN"}) {
    PrintFolder f("\r" + std::string(1, kLook) + "\r");
    makeTables();
    ASSERT_TRUE(os::createFolder(f.path("SOLEITURA")));
    ASSERT_TRUE(os::setReadOnly(f.path("SOLEITURA"), true));
    // For a user who can write into the read-only folder anyway, the second case cannot be shown,
    // so it is skipped.
    if (std::string(device).starts_with("SOLEITURA") && os::File::create(f.path("SOLEITURA/teste")).isOk()) continue;
    rt::variables().set("DISPOSITIVO", rt::Value(device));
    tableReport(rt::Value::array(), rt::list("!EOF()", "", "", ""), rt::Value::array(), headings(), details());
    const std::vector<std::string> rows = f.screen().dialogRows();
    ASSERT_GE(rows.size(), 3u) << device;
    EXPECT_EQ(rows[0], "N\xC6o foi poss\xA1vel abrir a impress\xC6o") << device;
    EXPECT_EQ(rows[1], device);
    // Neither device leaves a file behind, and output is no longer sent to the printer.
    EXPECT_FALSE(os::exists(f.path(device)));
    EXPECT_FALSE(scr::screen().deviceIsPrinter());
    (void)os::setReadOnly(f.path("SOLEITURA"), false);
  }
}

}  // namespace
}  // namespace lprint
