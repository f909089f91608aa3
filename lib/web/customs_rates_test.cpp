/*
 * Tests the customs-rate routines against a local web server that serves a rate page and a JSON
 * reply from a temporary folder shared by the whole suite. Each fixture test writes the
 * rate-service setting, pointing at that server, into a dialog folder fixture. It also points TEMP
 * at a fresh folder, so a removed download can be checked, and clears the proxy variables. The
 * cases cover page parsing and filtering, download failures, rounding and duplicate codes in the
 * rate map, unreadable replies recorded by a substitute error handler, and the command's console
 * output.
 */
#include "lib/web/customs_rates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/ui/screen_fixture_for_tests.h"
#include "lib/web/rate_page_test_support.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/number.h"
#include "platform/runtime/text.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server.h"

namespace web {
namespace {

using testing_pages::kRatePage;

const std::string kRatesReply =
    R"({"Sucesso":true,"Result":{"Data":"2020-03-05","Taxas":[)"
    R"({"codigo":"220","nome":"DOLAR DOS EUA","taxaFiscal":5.12346},)"
    R"({"codigo":"978","nome":"EURO","taxaFiscal":5.9876},)"
    R"({"codigo":"470","nome":"IENE","taxaFiscal":0.03455},)"
    R"({"codigo":"978","nome":"EURO","taxaFiscal":5.98765}]}})";

// Flattens the rows value into nested strings so that EXPECT_EQ can compare and print them.
std::vector<std::vector<std::string>> rowsOf(const rt::Value& rows) {
  std::vector<std::vector<std::string>> out;
  for (const rt::Value& row : rows.arr()) {
    std::vector<std::string> cells;
    for (const rt::Value& c : row.arr()) cells.push_back(c.text());
    out.push_back(cells);
  }
  return out;
}

using Rows = std::vector<std::vector<std::string>>;

class CustomsRatesTest : public ::testing::Test {
 protected:
  // The folder and server are made once per suite and held by raw pointers. TearDownTestSuite
  // deletes the server before the folder it serves.
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir;
    testsupport::writeFile(*root_ / "consulta.html", kRatePage);
    testsupport::writeFile(*root_ / "taxas.json", kRatesReply);
    server_ = new testsupport::WebServer(root_->str());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete root_;
  }
  void SetUp() override {
    // Set for each test and erased in TearDown, so the variable never outlives a test.
    rt::variables().set("_WEBTIMEOUT", rt::Value(2));
    setService(server_->url(""));
    // TEMP points at this test's own folder, which the tests expect to be empty again after a
    // download.
    tempVar_.set(temp_.str().c_str());
    // The proxy variables are cleared so that requests go straight to the local server.
    for (auto& proxy : proxies_) proxy.set(nullptr);
  }
  void TearDown() override {
    rt::variables().erase("_WEBTIMEOUT");
    // Restores the shared reply file, because reply() rewrites it for the whole suite.
    testsupport::writeFile(*root_ / "taxas.json", kRatesReply);
  }
  void setService(const std::string& address) {
    // The address is written with a trailing "/" so that rateServiceAddress has to strip it.
    testsupport::writeFile(folder_.dir() / "cookie.sys", std::string(kRateServiceSetting) + "=" + address + "/\r\n");
  }
  static void reply(const std::string& json) { testsupport::writeFile(*root_ / "taxas.json", json); }

  static testsupport::TempDir* root_;
  static testsupport::WebServer* server_;
  testsupport::TempDir temp_;
  testsupport::ScopedEnv tempVar_{"TEMP"};
  testsupport::ScopedEnv proxies_[4]{testsupport::ScopedEnv{"http_proxy"}, testsupport::ScopedEnv{"HTTP_PROXY"},
                                     testsupport::ScopedEnv{"all_proxy"}, testsupport::ScopedEnv{"ALL_PROXY"}};
  // Holds the settings file; its "\r" answers the download failure alert as Enter.
  ui::testing::DialogFolderFixture folder_{"\r"};
};
testsupport::TempDir* CustomsRatesTest::root_ = nullptr;
testsupport::WebServer* CustomsRatesTest::server_ = nullptr;

const rt::Date kDay = rt::Date::fromYmd(2020, 3, 5);

TEST(RatePageRows, FirstTableOfTheBodyCellsCleanedAndFiltered) {
  ui::testing::ScreenFixture screen;
  const Rows all{{"Moeda", "C\xA2" "digo", "Taxa"},
                 {"DOLAR DOS EUA", "220", "5,1234"},
                 {"EURO", "978", "5,9876"},
                 {"IENE (Jap\xC6o)", "470", "0,0345"},
                 {"DOLAR CANADENSE", "", "3,8000"}};
  // Only the first table is read, its header row included; the empty code cell stays as "".
  EXPECT_EQ(rowsOf(ratePageRows(kRatePage, "")), all);
  // The filter matches any part of the first cell: "DOLAR" keeps rows 1 and 4.
  EXPECT_EQ(rowsOf(ratePageRows(kRatePage, "DOLAR")), (Rows{all[1], all[4]}));
  // Matching is case-sensitive.
  EXPECT_EQ(rowsOf(ratePageRows(kRatePage, "dolar")), Rows{});
  // Replies that are not a rate page give no rows, never a failure.
  for (const std::string& page : std::vector<std::string>{"", "isto não é html"_cp850.str(), std::string("{\"Result\":1}"),
                                 std::string("<html><body><p>sem tabela</p></body></html>"),
                                 std::string("\x00\x01\xFF<table", 9)}) {
    EXPECT_EQ(rowsOf(ratePageRows(page, "")), Rows{}) << page;
  }
}

TEST_F(CustomsRatesTest, TheRatePageOfTheDayIsFetchedReadAndRemoved) {
  // Fills the screen with a pattern so the restore is checked against non-blank content.
  folder_.screen().fillPattern();
  const std::string before = scr::screen().saveAll();
  std::vector<rt::Value> args{rt::Value("DOLAR"), rt::Value(kDay)};
  // Calls through the registry, so the TAXAADUANA binding and its Date argument are covered too.
  rt::Value rows = rt::registry().call("TAXAADUANA", args);
  EXPECT_EQ(rowsOf(rows), (Rows{{"DOLAR DOS EUA", "220", "5,1234"}, {"DOLAR CANADENSE", "", "3,8000"}}));
  // Each logged request ends with a new line, so this match fixes the whole query, year included.
  EXPECT_NE(server_->requests().find("/Informacoes/Taxas/consulta.asp?data=05/03/2020\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));  // the downloaded page is gone
  EXPECT_EQ(scr::screen().saveAll(), before);             // and the screen is as it was
}

TEST_F(CustomsRatesTest, AFailedPageDownloadGivesTheEmptyList) {
  // A path the server does not serve makes the download fail.
  setService(server_->url("/nada"));
  EXPECT_EQ(rowsOf(customsRateRows("DOLAR", kDay)), Rows{});  // the alert answered with Enter
  EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
}

TEST_F(CustomsRatesTest, TheRateMapHoldsEachCodeToFourDecimals) {
  rt::Value rates = customsRates(kDay);
  EXPECT_NE(server_->requests().find("/Informacoes/ObterTaxasDoDia?dia=2020-03-05T02:00:000Z\n"), std::string::npos);
  std::vector<std::pair<std::string, std::string>> entries;
  // Entries come in insertion order, so 978 keeps its first position although its value is
  // overwritten later.
  for (auto& [k, v] : rates.hsh().entries()) entries.emplace_back(k.text(), rt::alltrim(rt::defaultNumberText(v.num())));
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                         {"220", "5.1235"}, {"978", "5.9877"}, {"470", "0.0346"}}));
  EXPECT_EQ(rt::alltrim(rt::defaultNumberText(customsRate(rt::Value("978"), kDay).num())), "5.9877");
  EXPECT_EQ(customsRate(rt::Value("999"), kDay).asDouble(), 0.0);
  std::vector<rt::Value> args{rt::Value("220"), rt::Value(kDay)};
  // 5.1235 is compared exactly as a double after the four-decimal rounding.
  EXPECT_EQ(rt::registry().call("GETTAXAADUANEIRAS", args).asDouble(), 5.1235);
}

// The failures raised while reading the reply, answered "default" as the dialog's "Ignorar".
class RaisedErrors {
 public:
  RaisedErrors() {
    // Records each failure as "subsystem/subCode operation" and answers fallBack, so customsRates
    // goes on with the next element.
    previous_ = rt::installErrorHandler([this](rt::ErrorRecord& r) {
      seen.push_back(r.subsystem + "/" + std::to_string(r.subCode) + " " + r.operation);
      return rt::HandlerAnswer::fallBack();
    });
  }
  // Puts back the handler that was installed before, so later tests see the usual handling.
  ~RaisedErrors() { rt::installErrorHandler(previous_); }
  std::vector<std::string> seen;

 private:
  rt::ErrorHandler previous_;
};

TEST_F(CustomsRatesTest, RepliesThatCannotBeReadGiveWhatCanBeRead) {
  struct Case {
    std::string reply;
    std::vector<std::string> rates;  // codes kept
    std::vector<std::string> raised;
  };
  // An HTML reply is reported as a JSON failure. Replies without Result or Taxas, a non-array
  // Taxas and a top-level array give no rates and raise nothing. A text taxaFiscal, a missing
  // codigo and a missing taxaFiscal are each raised in element order and skipped.
  const std::vector<Case> cases{
      {"<html><body>manutencao</body></html>", {}, {"JSON/1 "}},
      {R"({"Sucesso":false,"Mensagem":"sem taxas"})", {}, {}},
      {R"({"Result":{"Mensagem":"sem taxas"}})", {}, {}},
      {R"({"Result":{"Taxas":"nenhuma"}})", {}, {}},
      {R"([1,2,3])", {}, {}},
      {R"({"Result":{"Taxas":[{"codigo":"220","taxaFiscal":"5,1234"},{"codigo":"978","taxaFiscal":5.9}]}})",
       {"978"}, {"BASE/1132 taxaFiscal"}},
      {R"({"Result":{"Taxas":[{"taxaFiscal":5.1},{"codigo":"978"},{"codigo":"470","taxaFiscal":0.03}]}})",
       {"470"}, {"BASE/1132 codigo", "BASE/1132 taxaFiscal"}},
  };
  for (const Case& c : cases) {
    // The reply file is rewritten before each call, and a fresh recorder is made for each case.
    reply(c.reply);
    RaisedErrors errors;
    rt::Value rates = customsRates(kDay);
    std::vector<std::string> codes;
    for (auto& [k, v] : rates.hsh().entries()) codes.push_back(k.text());
    EXPECT_EQ(codes, c.rates) << c.reply;
    EXPECT_EQ(errors.seen.size(), c.raised.size()) << c.reply;
    for (std::size_t i = 0; i < std::min(errors.seen.size(), c.raised.size()); ++i) {
      // The match is on the prefix only, so an entry with an empty operation ("JSON/1 ") passes
      // whatever follows.
      EXPECT_TRUE(errors.seen[i].starts_with(c.raised[i])) << c.reply << ": " << errors.seen[i];
    }
  }
}

TEST_F(CustomsRatesTest, AFailedServiceCallGivesTheEmptyMapWithoutAlert) {
  // No keys are left for an alert: one would end the test's run.
  ui::testing::DialogFolderFixture silent{""};
  // This time the setting is written without a trailing slash, into the silent fixture's folder.
  testsupport::writeFile(silent.dir() / "cookie.sys", std::string(kRateServiceSetting) + "=" + server_->url("/nada") + "\r\n");
  EXPECT_EQ(customsRates(kDay).hsh().size(), 0u);
  EXPECT_EQ(customsRate(rt::Value("220"), kDay).asDouble(), 0.0);
  // A value that is no address still gives the empty map, and the failure is logged to ERRO.LOG,
  // which is checked next.
  testsupport::writeFile(silent.dir() / "cookie.sys", std::string(kRateServiceSetting) + "=isto nao e endereco\r\n");
  EXPECT_EQ(customsRates(kDay).hsh().size(), 0u);
  EXPECT_NE(testsupport::readFile(silent.dir() / "ERRO.LOG").find("isto nao e endereco"), std::string::npos);
}

TEST_F(CustomsRatesTest, TheCommandWritesRowsOrOnlyTheRate) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  // The cases are: usage text; rows with a leading space; quiet mode with either case of -s; "-s"
  // in the date slot, meaning today; a currency with no row; and an invalid date, rejected before
  // any request.
  const std::vector<Case> cases{
      {{"/?"}, "Taxa <Moeda> [<data>] [-s ]\n-s modo silencioso"},
      {{"DOLAR", "05/03/20"}, " DOLAR DOS EUA, 220, 5,1234\n DOLAR CANADENSE, 3,8000"},
      {{"EURO", "05/03/20", "-s"}, "5,9876"},
      {{"EURO", "05/03/20", "-S"}, "5,9876"},
      {{"EURO", "-s"}, "5,9876"},
      {{"LIBRA", "05/03/20", "-s"}, ""},
      {{"LIBRA", "05/03/20"}, ""},
      {{"DOLAR", "31/02/20"}, "Data inv\xA0lida: 31/02/20"},
  };
  for (const Case& c : cases) {
    // A fresh screen fixture for each case makes the output hold only that case.
    ui::testing::ScreenFixture screen;
    customsRateCommand(c.args);
    EXPECT_EQ(screen.backend().output(), c.output) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
  }
  // Confirms that the two-digit year "20" was requested as 2020.
  EXPECT_NE(server_->requests().find("consulta.asp?data=05/03/2020\n"), std::string::npos);
}

}  // namespace
}  // namespace web
