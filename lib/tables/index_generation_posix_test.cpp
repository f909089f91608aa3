// GERAINDEX where Linux comes in: the packed table and its indexes read back by the independent
// readers python3-dbfread and Perl XBase (Linux programs run through a shell), another
// workstation holding the table (a fork()ed process), a full disk (the file-size limit of
// setrlimit()) and the ampliar program run on the folder. Built on Linux only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "lib/tables/index_generation.h"
#include "lib/tables/index_run_test_support.h"
#include "lib/tables/index_test_support.h"
#include "lib/tables/structure_change.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/variables.h"
#include "tests/support/ampliar_run.h"
#include "tests/support/paths.h"
#include "tests/support/second_process.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using testing::dumpWithDbfread;
using testing::headerByte;
using testing::IndexGeneration;
using testing::kItemIndexes;
using testing::makeItems;
using testing::sortedKeys;
using testing::walkWithPerl;
using testing::withoutDeleted;
using testsupport::readFile;


// The whole run: pack, two indexes, the layout, and what other programs read afterwards.
TEST_F(IndexGeneration, PacksAndBuildsIndexesOthersRead) {
  makeItems(path("RIITEM.DBF"), 500);
  const std::vector<std::string> before = dumpWithDbfread(path("RIITEM.DBF"));
  ASSERT_GT(before.size(), 400u);
  rt::variables().set("NTOTARQS", rt::Value(2));
  rt::variables().set("NCONTARQ", rt::Value(0));

  generateIndexes("RIITEM", kItemIndexes);

  EXPECT_TRUE(handler_.records.empty());
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0) << "the table it opened is closed";
  // Packed: the same records but the deleted ones, memos included, the code page mark kept.
  EXPECT_EQ(dumpWithDbfread(path("RIITEM.DBF")), withoutDeleted(before));
  EXPECT_EQ(headerByte(path("RIITEM.DBF"), 29), testing::kCodePage850Mark);
  EXPECT_FALSE(fs::exists(path("TMP.SWP")));
  // Each index walks, in Perl XBase, as a plain sort of the keys.
  EXPECT_EQ(walkWithPerl(path("RIITEM.NTX")), sortedKeys(path("RIITEM.DBF"), "PRODUTO"));
  EXPECT_EQ(walkWithPerl(path("RIITEM2.NTX")), sortedKeys(path("RIITEM.DBF"), "DTOS(DATA)+PRODUTO"));

  // 500 records, every seventh deleted: 429 remain.
  EXPECT_EQ(screen().row(11), blanks(25) + "RIITEM.dbf" + blanks(45));
  EXPECT_EQ(screen().row(12), blanks(25) + "RIITEM2.ntx" + blanks(16) + "    429" + blanks(21));
  EXPECT_EQ(screen().row(13), blanks(17) + "Por data" + blanks(38 + 17));
  EXPECT_EQ(screen().row(15), blanks(15) + std::string(50, '\xDB') + blanks(15));
  EXPECT_EQ(rt::variables().get("NCONTARQ").asInt(), 2);
  const std::string log = readFile(path("MANUT.LOG"));
  EXPECT_NE(log.find("Compactação do "_cp850.str() + path("RIITEM.DBF") + ": 71 de 500 registro(s) excluído(s)"_cp850.str()),
            std::string::npos)
      << log;
}

// With LNTXPROG each record moves NTXPROGRESS on: the percentage ends at 100,00 on row 12.
TEST_F(IndexGeneration, PercentagePerIndex) {
  makeItems(path("RIITEM.DBF"), 40, 0);
  rt::variables().set("LNTXPROG", rt::Value(true));
  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  EXPECT_EQ(rt::variables().get("NCOMPLETE").asInt(), 40);
  EXPECT_EQ(rt::variables().get("NPERCENT").num().value, 100.0);
  // No overall bar (NTOTARQS 0): row 12 keeps "Packing...  " and the count.
  EXPECT_EQ(screen().row(12), blanks(25) + "Packing...  " + blanks(3) + "100.00%" + blanks(5) + "     40" + blanks(21));
  EXPECT_EQ(screen().cell(12, 40).attr, scr::colourAttr("N/W"));
  EXPECT_EQ(walkWithPerl(path("RIITEM.NTX")), sortedKeys(path("RIITEM.DBF"), "PRODUTO"));
}

// Not exclusive and the table held by another workstation: opened shared read-only, not
// packed; the indexes are still built.
TEST_F(IndexGeneration, SharedWhenUsedElsewhereAndNotExclusive) {
  makeItems(path("RIITEM.DBF"), 30);
  const std::vector<std::string> before = dumpWithDbfread(path("RIITEM.DBF"));
  const std::string table = path("RIITEM.DBF");
  testsupport::ForkedHolder other([&] {
    ts::OpenRequest o;
    o.path = table;
    return ts::store().open(o);
  });
  ASSERT_TRUE(other.held());
  rt::variables().set("_EXCL_INDEX", rt::Value(false));
  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  EXPECT_EQ(dumpWithDbfread(path("RIITEM.DBF")), before) << "nothing packed";
  EXPECT_EQ(walkWithPerl(path("RIITEM.NTX")), sortedKeys(path("RIITEM.DBF"), "PRODUTO"));
  EXPECT_TRUE(handler_.records.empty());
}

// A field widened by the structure change leaves its index with keys of the old width: the
// next open reports it as damaged (never used for seeks that miss) and GERAINDEX mends it.
TEST_F(IndexGeneration, IndexLeftStaleByAWideningIsReportedAndRebuilt) {
  makeItems(path("RIITEM.DBF"), 60, 0);
  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  ASSERT_TRUE(handler_.records.empty());
  rt::Value widen = rt::list("PRODUTO", "C", 20, 0);
  StructureChangeOptions options;
  options.allowWiden = true;
  options.progress = [] {};
  ASSERT_TRUE(changeStructure("RIITEM", widen, options));

  OpenOptions open;
  open.indexes = {"RIITEM"};
  const int area = openTable("RIITEM", open);
  ASSERT_NE(area, 0);
  ASSERT_EQ(handler_.records.size(), 1u);
  EXPECT_EQ(handler_.records[0].genCode, 32);
  EXPECT_EQ(handler_.records[0].fileName, fs::path(path("RIITEM.NTX")).string());
  EXPECT_EQ(ts::store().area(area)->orderCount(), 0) << "the stale index is not used";
  ts::store().closeAll();
  handler_.records.clear();

  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  EXPECT_TRUE(handler_.records.empty());
  openTable("RIITEM", open);
  EXPECT_TRUE(handler_.records.empty());
  ts::WorkArea* a = ts::store().currentArea();
  ASSERT_EQ(a->orderCount(), 1);
  EXPECT_TRUE(a->seek(rt::Value("P" + std::to_string((7 * 7919) % 100003))));
  EXPECT_EQ(a->recNo(), 7u);
  EXPECT_EQ(walkWithPerl(path("RIITEM.NTX")), sortedKeys(path("RIITEM.DBF"), "PRODUTO"));
}

// The same after the conversion program itself widened PRODUTO ("ampliar 20", both questions
// answered "Sim").
TEST_F(IndexGeneration, IndexLeftStaleByAmpliarIsReportedAndRebuilt) {
  const std::string program = testsupport::buildDir() + "/ampliar";
  if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
  makeItems(path("RIITEM.DBF"), 60, 0);
  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  ASSERT_TRUE(handler_.records.empty());
  const testsupport::RunResult run = testsupport::runAmpliar(folder_.dir().path(), "20", "SS");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  OpenOptions open;
  open.indexes = {"RIITEM"};
  openTable("RIITEM", open);
  ASSERT_EQ(handler_.records.size(), 1u);
  EXPECT_EQ(handler_.records[0].genCode, 32);
  ts::store().closeAll();
  handler_.records.clear();
  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  openTable("RIITEM", open);
  EXPECT_TRUE(handler_.records.empty());
  EXPECT_EQ(ts::store().currentArea()->orderCount(), 1);
  EXPECT_EQ(walkWithPerl(path("RIITEM.NTX")), sortedKeys(path("RIITEM.DBF"), "PRODUTO"));
}

// A disk that fills while the index is written (the file-size limit of a second process): an
// error through the handler, the table and its existing index exactly as they were.
TEST_F(IndexGeneration, FullDiskLeavesTableAndIndexAsTheyWere) {
  makeItems(path("RIITEM.DBF"), 300, 0);
  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  ASSERT_TRUE(handler_.records.empty());
  const std::string dbf = readFile(path("RIITEM.DBF"));
  const std::string ntx = readFile(path("RIITEM.NTX"));
  const int code = testsupport::inChild([] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{8 * 1024, 8 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int failures = 0;
    rt::installErrorHandler([&](rt::ErrorRecord&) {
      ++failures;
      return rt::HandlerAnswer::fallBack();
    });
    generateIndexes("RIITEM", {{"RIITEM", "PRODUTO+DTOS(DATA)", ""}});
    return failures > 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "the full disk reached the error handler";
  EXPECT_EQ(readFile(path("RIITEM.DBF")), dbf);
  EXPECT_EQ(readFile(path("RIITEM.NTX")), ntx);
  for (const auto& e : fs::directory_iterator(folder_.dir().path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << e.path();
}

// Keys made only of fields are cut from the records without evaluating the expression: the
// index must be the one the evaluated expression gives, dates stored blank or as zeros included.
TEST_F(IndexGeneration, KeysCutFromRecordsMatchEvaluatedKeys) {
  makeItems(path("RIITEM.DBF"), 400, 0);
  // A date some other writer left as zeros, read as an empty date.
  {
    ts::OpenRequest o;
    o.path = path("RIITEM.DBF");
    o.mode = ts::OpenMode::Exclusive;
    ASSERT_TRUE(ts::store().open(o));
    ts::WorkArea* a = ts::store().currentArea();
    a->goTo(5);
    ASSERT_TRUE(a->putRawField(2, "00000000"));
    ts::store().closeAll();
  }
  struct Pair {
    const char* cut;
    const char* evaluated;  // the same key through the expression language
  } pairs[] = {{"PRODUTO", "PRODUTO+''"}, {"DTOS(DATA)+PRODUTO", "DTOS(DATA)+PRODUTO+''"}, {"DATA", "CTOD(DTOC(DATA))"},
               {" dtos( data ) + produto", "DTOS(DATA)+PRODUTO+''"}};
  for (const Pair& p : pairs) {
    generateIndexes("RIITEM", {{"CUT", p.cut, ""}, {"EVAL", p.evaluated, ""}});
    EXPECT_EQ(walkWithPerl(path("CUT.NTX")), walkWithPerl(path("EVAL.NTX"))) << p.cut;
    EXPECT_EQ(walkWithPerl(path("CUT.NTX")).size(), 400u) << p.cut;
  }
  EXPECT_TRUE(handler_.records.empty());
}

}  // namespace
}  // namespace tables
