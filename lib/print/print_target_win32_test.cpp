// A report to a port on Windows: the spooler is the system's own (winspool), so no spooler
// program is looked for on PATH and the report is begun; the job reaches the spooler when the
// target closes (Wine's has no printer, so the printer is said to be unknown then).
#include <gtest/gtest.h>

#include "lib/print/print_target.h"
#include "lib/print/print_test_support.h"
#include "platform/os/device_connections.h"
#include "platform/runtime/variables.h"
#include "tests/support/scoped_env.h"

namespace lprint {
namespace {

TEST(PrintOutputWindows, APortIsBegunWithoutASpoolerProgramOnPath) {
  struct Case {
    const char* device;
    const char* share;  // the port's connection, "" for none
    const char* closing;
  } cases[] = {{"LPT2", "", "printer LPT2 not found"},
               {"LPT3", "\\\\CAIXA\\EPSON", "printer \\\\CAIXA\\EPSON not found"},
               {"COM1", "", "printer COM1 not found"}};
  for (const Case& c : cases) {
    testing::PrintFolder f;
    testsupport::ScopedEnv path("PATH");
    path.set(f.dir().path().string().c_str());  // an empty folder: no program at all
    if (*c.share) {
      ASSERT_TRUE(os::connectDevice(c.device, c.share));
    }
    rt::variables().set("DISPOSITIVO", rt::Value(c.device));
    scr::Screen& s = scr::screen();
    EXPECT_TRUE(openPrintDevice()) << c.device;
    EXPECT_EQ(f.screen().dialogRows(), std::vector<std::string>{}) << c.device << ": no alert";
    EXPECT_EQ(s.printerTarget(), c.device);
    s.printerRaw("linha\r\n");
    const rt::Status closed = s.setPrinterTarget("");
    EXPECT_FALSE(closed.isOk()) << c.device;
    EXPECT_EQ(closed.message(), c.closing);
    if (*c.share) (void)os::cancelDeviceConnection(c.device);
  }
}

}  // namespace
}  // namespace lprint
