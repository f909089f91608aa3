// The queue of a printer port: the default one for the parallel port and PRN, the share of a
// port connected to a network printer, else the port's own name.
#include <gtest/gtest.h>

#include "platform/os/device_connections.h"
#include "platform/os/print_queues.h"

namespace os {
namespace {

TEST(SpoolQueue, ThePortsQueue) {
  EXPECT_EQ(spoolQueueOf("LPT1"), std::nullopt);
  EXPECT_EQ(spoolQueueOf("prn"), std::nullopt);
  EXPECT_EQ(spoolQueueOf(""), std::nullopt);
  EXPECT_EQ(spoolQueueOf("LPT2"), "LPT2");
  ASSERT_TRUE(connectDevice("LPT1", "\\\\CAIXA01\\EPSON"));
  EXPECT_EQ(spoolQueueOf("lpt1:"), "EPSON");
  (void)cancelDeviceConnection("LPT1");
}

}  // namespace
}  // namespace os
