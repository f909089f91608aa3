// Appending a whole table in one pass on a full disk: the limit is the file-size limit of
// setrlimit(), set in a fork()ed process so this one keeps writing, which Windows has not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "platform/tablestore/test_helpers.h"
#include "tests/support/second_process.h"

namespace ts {
namespace {

using testing::kItem;

class BulkAppendOnAFullDisk : public testing::AreaTest {};

std::vector<FieldFeed> copies(int count) {
  std::vector<FieldFeed> feeds;
  for (int pos = 1; pos <= count; ++pos) feeds.push_back({FieldFeed::Kind::Copy, pos, {}});
  return feeds;
}

// A write that fails (the file-size limit here, as a full disk would) goes to the handler: a
// retry repeats only the write, "default" ends the copy with the records written so far, and
// every record is counted once.
TEST_P(BulkAppendOnAFullDisk, FailedWriteIsRetriedThenEndsShort) {
  WorkArea& src = openNew("ITEM");
  for (int i = 0; i < 40000; ++i) src.appendBlank();
  src.flush();
  WorkArea& dst = openNew("T2", kItem);
  const int code = testsupport::inChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1536 * 1024, 1536 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    retries = 1;
    std::uint64_t last = 0;
    bool inOrder = true;
    auto appended = dst.appendAllFrom(src, copies(5), [&](std::uint64_t done) {
      inOrder = inOrder && done == last + 1;
      last = done;
    });
    if (!appended || *appended == 0 || *appended >= 40000) return 1;
    if (!inOrder) return 2;
    if (errors.size() != 2 || errors[0].genCode != static_cast<int>(rt::ErrorCode::Write)) return 3;
    return dst.recCount() == *appended ? 0 : 4;
  });
  EXPECT_EQ(code, 0) << "1: not short, 2: a record counted twice, 3: not one retry and one default, 4: count";
}

// Memory tables have no size limit: on disk only.
INSTANTIATE_TEST_SUITE_P(Disk, BulkAppendOnAFullDisk, ::testing::Values(false));

}  // namespace
}  // namespace ts
