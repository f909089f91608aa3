/*
 * Exercises the device code through a Screen over a MemoryBackend, with the print spooler swapped
 * for one that records each job as its port and bytes. Print and extra files go into a temporary
 * folder and are read back whole, so each test checks the exact bytes, carriage returns and form
 * feeds included.
 */
#include <gtest/gtest.h>

#include "platform/os/console_io.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace scr {
namespace {

struct DevicesTest : ::testing::Test {
  testsupport::TempDir dir;
  MemoryBackend* mem = nullptr;
  std::unique_ptr<Screen> screen;
  std::vector<std::pair<std::string, std::string>> jobs;
  void SetUp() override {
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    screen = std::make_unique<Screen>(std::move(b));
    Screen::installSpooler([this](std::string_view port, std::string_view bytes) {
      jobs.emplace_back(std::string(port), std::string(bytes));
      return rt::Status::ok();
    });
  }
  // The screen goes before the system spooler is put back, so anything sent while it is destroyed
  // still reaches the recording spooler.
  void TearDown() override {
    screen.reset();
    Screen::installSpooler([](std::string_view port, std::string_view bytes) { return os::spoolPrintJob(port, bytes); });
  }
};

TEST_F(DevicesTest, PositionedWritesOnThePrinterChannelGoToItsFile) {
  std::string path = (dir / "REL.TXT").string();
  ASSERT_TRUE(screen->setPrinterTarget(path).isOk());
  EXPECT_EQ(screen->printerTarget(), path);
  EXPECT_EQ(screen->setDevice("PRINTER"), "SCREEN");
  EXPECT_EQ(rt::settings().get(rt::SetId::Device).text(), "PRINTER");
  screen->devPos(2, 5);
  screen->devOut("ABC");
  EXPECT_EQ(screen->prow(), 2);
  EXPECT_EQ(screen->pcol(), 8);
  screen->devPos(2, 10);
  screen->devOut("D");
  screen->devPos(3, 0);
  screen->devOut("E");
  screen->devPos(1, 0);  // an earlier row: a new page
  screen->devOut("F");
  screen->eject();
  EXPECT_EQ(screen->prow(), 0);
  EXPECT_EQ(screen->rowText(2).substr(0, 10), std::string(10, ' '));  // nothing on the screen
  ASSERT_TRUE(screen->setPrinterTarget("").isOk());
  // devPos(2,5) gives two "\r\n" and five spaces, "ABC" leaves column 8, devPos(2,10) pads two
  // spaces, row 3 is one "\r\n", and row 1 after row 3 is a form feed plus one "\r\n". eject adds
  // the last "\f".
  EXPECT_EQ(testsupport::readFile(path), "\r\n\r\n     ABC  D\r\nE\f\r\nF\f");
}

TEST_F(DevicesTest, LogWritingThroughThePrinterAppends) {
  std::string path = (dir / "MANUT.LOG").string();
  testsupport::writeFile(path, "antes");
  screen->setConsole(false);
  screen->setPrinter(true);
  ASSERT_TRUE(screen->setPrinterTarget(path, true).isOk());
  screen->qout("linha");
  screen->qqout(";mais");
  // qout writes "\r\n" then "linha" (row 1, column 5); qqout adds five more columns.
  EXPECT_EQ(screen->pcol(), 10);
  EXPECT_EQ(screen->prow(), 1);
  ASSERT_TRUE(screen->setPrinterTarget("").isOk());
  EXPECT_EQ(testsupport::readFile(path), "antes\r\nlinha;mais");
  EXPECT_EQ(rt::rtrim(screen->rowText(1)), "");  // console off: not on the screen
  EXPECT_EQ(mem->output(), "");
}

TEST_F(DevicesTest, ExtraFileGetsTheConsoleText) {
  std::string path = (dir / "EXTRA.TXT").string();
  ASSERT_TRUE(screen->setExtraFile(path).isOk());
  EXPECT_FALSE(screen->setExtra(true));
  screen->qout("um");
  screen->qout("dois");
  screen->setExtra(false);
  screen->qout("tres");
  ASSERT_TRUE(screen->setExtraFile("").isOk());
  // Only the two lines written while Extra was on reach the file; the console still shows all
  // three.
  EXPECT_EQ(testsupport::readFile(path), "\r\num\r\ndois");
  EXPECT_EQ(mem->output(), "um\ndois\ntres");
}

TEST_F(DevicesTest, PortTargetGoesToTheSpoolerWhenTheJobCloses) {
  ASSERT_TRUE(screen->setPrinterTarget("lpt2:").isOk());
  screen->setDevice("PRINTER");
  screen->devPos(0, 2);
  screen->devOut("X");
  EXPECT_TRUE(jobs.empty());
  ASSERT_TRUE(screen->setPrinterTarget("").isOk());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].first, "LPT2");
  // Nothing is sent until the target closes; the port is upper-cased without its colon, and the
  // job holds the two padding spaces before X.
  EXPECT_EQ(jobs[0].second, "  X");
}

TEST_F(DevicesTest, FailuresComeBackAsStatus) {
  Screen::installSpooler(nullptr);
  EXPECT_FALSE(screen->setPrinterTarget("LPT1").isOk());
  EXPECT_EQ(screen->printerTarget(), "");
  auto st = screen->setPrinterTarget((dir / "sem/pasta/REL.TXT").string());
  EXPECT_FALSE(st.isOk());
  // A missing folder maps to OS code 3, not 5.
  EXPECT_EQ(st.osCode(), 3);
  Screen::installSpooler([this](std::string_view, std::string_view) {
    return rt::Status::error(rt::Status::Kind::IoError, 31, "refused");
  });
  ASSERT_TRUE(screen->setPrinterTarget("PRN").isOk());
  screen->printerRaw("x");
  // Closing the PRN job is what reports the spooler's refusal, since setPrinterTarget returns the
  // status of closing the previous job.
  EXPECT_FALSE(screen->setPrinterTarget("").isOk());  // the spooler's refusal is reported
}

}  // namespace
}  // namespace scr
