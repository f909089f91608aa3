// GRV_NCM and GRV_ALIQ on real RIITEM and RIADIC tables, with their audit logs.
#include "lib/br/tax_codes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tables/table_open.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace br {
namespace {

// Every variable the code reads, plus RI_LOG_SEEN, is erased in SetUp and again in TearDown, so no
// value carries over from one test to the next.
const char* kVariables[] = {"C_PICTREG", "CREGISTRO", "CITEM",     "CADICAO",   "GREGTRIB",
                            "CDISPLEG",  "GBENEFIPI", "AATOLEGAL", "ALERTALIQ", "RI_LOG_SEEN"};

class TaxCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closes every area left open, so create() and the alias lookups start from an empty store.
    ts::store().closeAll();
    for (const char* v : kVariables) rt::variables().erase(v);
    ASSERT_TRUE(ts::store().create("RIITEM", {{"REGISTRO", 'C', 10, 0}, {"ITEM", 'C', 3, 0}, {"NCM", 'C', 8, 0}}));
    // II is the only numeric field, stored with 2 decimals. DESCR is a character field that
    // writeRate must refuse.
    ASSERT_TRUE(ts::store().create("RIADIC", {{"REGISTRO", 'C', 10, 0},
                                              {"ADICAO", 'C', 3, 0},
                                              {"NCM", 'C', 8, 0},
                                              {"II", 'N', 6, 2},
                                              {"DESCR", 'C', 5, 0}}));
    tables::OpenOptions exclusive;
    exclusive.mode = tables::kOpenExclusive;
    tables::openTable("RIITEM", exclusive);
    // Takes the area that openTable has just made current; the same is done for RIADIC below.
    item_ = ts::store().area();
    item_->appendBlank();
    item_->fieldPut("REGISTRO", rt::Value("2412345678"));
    item_->fieldPut("ITEM", rt::Value("001"));
    tables::openTable("RIADIC", exclusive);
    addition_ = ts::store().area();
    addition_->appendBlank();
    addition_->fieldPut("REGISTRO", rt::Value("2412345678"));
    addition_->fieldPut("ADICAO", rt::Value("002"));
    addition_->fieldPut("NCM", rt::Value("84713012"));
    // The starting rate of 10 with 2 decimals; the audit shows it as "10.00".
    addition_->fieldPut("II", rt::Value(rt::Number(10, 2)));
    // Records each raised error and answers fallBack(), so the writers return false instead of
    // stopping the test. MissingTablesAndBadFieldsAreRaised counts these records.
    previous_ = rt::installErrorHandler([this](rt::ErrorRecord& r) {
      raised_.push_back(r);
      return rt::HandlerAnswer::fallBack();
    });
  }
  void TearDown() override {
    rt::installErrorHandler(previous_);
    ts::store().closeAll();
    rt::registry().remove("RI_LOG");
    for (const char* v : kVariables) rt::variables().erase(v);
  }
  // Returns "" when the file does not exist, so "no log written" and "empty log" are checked in
  // the same way.
  std::string log(std::string_view name) const {
    return std::filesystem::exists(dir_ / std::string(name)) ? testsupport::readFile(dir_ / std::string(name)) : "";
  }

  testsupport::TempDir dir_;
  // Declared after dir_, so the directory exists before the chdir, and the chdir is undone before
  // the directory goes away. The log files are written to this directory.
  testsupport::ScopedChdir cd_{dir_.path()};
  // Keys queued for the tests in which an alert must be captured and dismissed.
  ui::testing::ScreenFixture screen_{"`\r"};
  ts::WorkArea* item_ = nullptr;
  ts::WorkArea* addition_ = nullptr;
  std::vector<rt::ErrorRecord> raised_;
  rt::ErrorHandler previous_;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TaxCodes, NcmDisplayForm) {
  EXPECT_EQ(ncmDisplay("84713012"), "8471.30.12");
}

TEST_F(TaxCodes, NcmWrittenWithoutLogWhenOldIsEmptyOrEqual) {
  // The first call replaces a blank code and the second writes an equal code; neither one may
  // write a log or raise an error.
  EXPECT_TRUE(rt::registry().call("GRV_NCM", {rt::Value("84713012")}).logical());
  EXPECT_EQ(item_->fieldGet("NCM").text(), "84713012");
  EXPECT_TRUE(rt::registry().call("GRV_NCM", {rt::Value("84713012")}).logical());
  EXPECT_EQ(log(kNcmLog), "");
  EXPECT_TRUE(raised_.empty());
}

TEST_F(TaxCodes, NcmChangeIsAuditedWithTheRoutineChainAndRiLog) {
  item_->fieldPut("NCM", rt::Value("84713012"));
  rt::variables().set("C_PICTREG", rt::Value("@R 99/9999999-9"));
  rt::variables().set("CREGISTRO", rt::Value("2499999999"));
  rt::variables().set("CITEM", rt::Value("007"));
  std::vector<std::vector<rt::Value>> riLog;
  rt::registry().add("RI_LOG", [&](std::span<rt::Value> args) {
    riLog.emplace_back(args.begin(), args.end());
    return rt::Value();
  });
  {
    // A stack of MENUPRINCIPAL, then EDITAITEM, then GRV_NCM. Only MENUPRINCIPAL is expected in
    // the log, because writeNcm starts listing at level 2.
    rt::CallFrame menu("PROGRAMA", "MENUPRINCIPAL", 120);
    rt::CallFrame edit("PROGRAMA", "EDITAITEM", 45);
    EXPECT_TRUE(writeNcm("84715010"));
  }
  EXPECT_EQ(item_->fieldGet("NCM").text(), "84715010");
  const std::string text = log(kNcmLog);
  EXPECT_TRUE(contains(text, "Alterado NCM, DE: 8471.30.12 PARA: 8471.50.10 Registro: 24/1234567-8 Item: 001\r\n"
                             "Variaveis: cRegistro=2499999999   cItem=007\r\n"
                             "------Rotinas-------\r\n"
                             "MENUPRINCIPAL(120)\r\n"))
      << text;
  EXPECT_FALSE(contains(text, "EDITAITEM(")) << text;  // the direct caller is not listed
  ASSERT_EQ(riLog.size(), 1u);
  // RI_LOG receives CREGISTRO (2499999999), not the stored REGISTRO (2412345678).
  EXPECT_EQ(riLog[0][0].text(), "2499999999");
  EXPECT_EQ(riLog[0][1].text(), "Item:007 NCM de:8471.30.12 para: 8471.50.10");
}

TEST_F(TaxCodes, NcmChangeWithoutEditedItemCallsNoRiLog) {
  item_->fieldPut("NCM", rt::Value("84713012"));
  bool called = false;
  rt::registry().add("RI_LOG", [&](std::span<rt::Value>) {
    called = true;
    return rt::Value();
  });
  EXPECT_TRUE(writeNcm("84715010"));
  EXPECT_FALSE(called);
  // With no C_PICTREG and no CREGISTRO, REGISTRO appears raw and the heading follows the item line
  // directly.
  EXPECT_TRUE(contains(log(kNcmLog), "Registro: 2412345678 Item: 001\r\n------Rotinas-------"));
}

TEST_F(TaxCodes, RateChangeIsAuditedAndShown) {
  rt::variables().set("GREGTRIB", rt::Value("1"));
  rt::variables().set("GBENEFIPI", rt::Value("N"));
  // Row 1 has an empty first element, and rows 3 and 4 are empty, so those three rows are skipped.
  // Row 5 is labelled "6" in the log.
  rt::variables().set("AATOLEGAL", rt::list(rt::list("LEI", "123"), rt::list(""), rt::list("DEC", "9"),
                                            rt::list(), rt::list(), rt::list("X")));
  rt::variables().set("CREGISTRO", rt::Value("2412345678"));
  rt::variables().set("CADICAO", rt::Value("002"));
  rt::variables().set("ALERTALIQ", rt::Value(true));
  screen_.snapshotOnKey();
  {
    // Entered through rt::registry(), the direct caller EDITAADICAO is the first routine listed.
    rt::CallFrame edit("PROGRAMA", "EDITAADICAO", 77);
    EXPECT_TRUE(rt::registry().call("GRV_ALIQ", {rt::Value(rt::Number(12.5, 1)), rt::Value("II")}).logical());
  }
  EXPECT_DOUBLE_EQ(addition_->fieldGet("II").asDouble(), 12.5);
  const std::string text = log(kRateLog);
  EXPECT_TRUE(contains(text, "Alterado Aliquota de (II)\r\nRegistro: 2412345678\r\nAdicao: 002 NCM: 84713012\r\n"
                             "DE: 10.00 PARA: 12.5\r\nRegime de Trib.=1\r\nBeneficio IPI=N\r\n"
                             "Ato Legal NCM = LEI 123 \r\nAto Legal Benef.IPI = DEC 9 \r\nAto Legal 6 = X \r\n"
                             "Variaveis: cRegistro=2412345678   cADICAO=002\r\n------Rotinas-------\r\nEDITAADICAO("))
      << text;
  // CDISPLEG was not set, so its line is absent.
  EXPECT_FALSE(contains(text, "Disp.Legal"));
  EXPECT_TRUE(contains(screen_.snapshotText(), "Alterado Aliquota de (II)")) << screen_.snapshotText();
  EXPECT_TRUE(contains(screen_.snapshotText(), "DE: 10.00 PARA: 12.5")) << screen_.snapshotText();
}

TEST_F(TaxCodes, RateWrittenWithoutAuditInsideAdditionGenerationOrWhenUnchanged) {
  {
    // GERAADICAOAUTO sits one level above CALCULA. The scan reaches it and drops the audit, even
    // though 10 to 14 is a real change.
    rt::CallFrame generate("PROGRAMA", "GERAADICAOAUTO", 10);
    rt::CallFrame compute("PROGRAMA", "CALCULA", 20);
    EXPECT_TRUE(writeRate(rt::Number(14, 0), "II"));
  }
  EXPECT_DOUBLE_EQ(addition_->fieldGet("II").asDouble(), 14);
  EXPECT_TRUE(writeRate(rt::Number(14.001, 3), "II"));  // stored as 14.00: no change
  EXPECT_EQ(log(kRateLog), "");
}

TEST_F(TaxCodes, MissingTablesAndBadFieldsAreRaised) {
  // Five errors are expected: a non-numeric field, an absent field, a text rate, and then, after
  // closeAll, a missing RIITEM and a missing RIADIC.
  EXPECT_FALSE(writeRate(rt::Number(1, 0), "DESCR"));
  EXPECT_FALSE(writeRate(rt::Number(1, 0), "NAOHA"));
  EXPECT_FALSE(rt::registry().call("GRV_ALIQ", {rt::Value("12"), rt::Value("II")}).logical());
  ts::store().closeAll();
  EXPECT_FALSE(writeNcm("84715010"));
  EXPECT_FALSE(writeRate(rt::Number(1, 0), "II"));
  EXPECT_EQ(raised_.size(), 5u);
}

}  // namespace
}  // namespace br
