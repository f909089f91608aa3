// The spooler's queues on Windows as winspool gives them. The printers a computer has are not
// the test's to make, so what the list holds is checked against the spooler's other answers:
// every listed queue is known to queueState and names its computer, and the default queue is
// one of them or "" (Wine without a printer lists none). Names that are no printer's are
// unknown queues, whatever they hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/print_queues.h"

namespace os {
namespace {

TEST(WindowsPrintQueues, ListedQueuesAreKnownAndTheDefaultIsOneOfThem) {
  auto queues = listPrintQueues();
  ASSERT_TRUE(queues.isOk()) << queues.status().message();
  for (const PrintQueue& q : queues.value()) {
    EXPECT_FALSE(q.name.empty());
    EXPECT_FALSE(q.computer.empty()) << q.name;
    EXPECT_EQ(q.computer.find('\\'), std::string::npos) << q.name << " on " << q.computer;
    auto state = queueState(q.name);
    ASSERT_TRUE(state.isOk()) << q.name << ": " << state.status().message();
    EXPECT_NE(state.value(), QueueState::Unknown) << q.name;
  }
  const std::string fallback = defaultPrintQueue();
  const bool listed = std::any_of(queues.value().begin(), queues.value().end(),
                                  [&](const PrintQueue& q) { return q.name == fallback; });
  if (!fallback.empty()) {
    EXPECT_TRUE(listed) << fallback;
  }
  if (queues.value().empty()) {
    EXPECT_EQ(fallback, "");
  }
}

TEST(WindowsPrintQueues, NamesOfNoPrinterAreUnknownQueues) {
  for (const std::string name :
       {"", "SEM IMPRESSORA 7\xC7", "EPSON,XcvMonitor Local Port", ",XcvPort LPT1:", "-p EPSON"}) {
    auto state = queueState(name);
    ASSERT_TRUE(state.isOk()) << name << ": " << state.status().message();
    EXPECT_EQ(state.value(), QueueState::Unknown) << name;
  }
}

}  // namespace
}  // namespace os
