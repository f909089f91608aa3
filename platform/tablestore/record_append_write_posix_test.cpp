// A write of built records that fails (the file-size limit here, as a full disk would) goes
// to the error handler: a retry repeats the write, "default" gives false, and the count stays
// what the file holds. Run in a fork()ed process, which the limit (setrlimit(), which Windows has
// not) is set for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "platform/tablestore/test_helpers.h"
#include "tests/support/second_process.h"

namespace ts {
namespace {

class RecordAppendWrite : public testing::StoreTest {
 protected:
  testsupport::TempDir dir;
};

TEST_F(RecordAppendWrite, FailedWriteIsRetriedThenRefused) {
  const std::string path = (dir / "E").string();
  ASSERT_TRUE(store().create(path, {{"NOME", 'C', 99, 0}}));
  ASSERT_TRUE(store().open({path, "", OpenMode::Exclusive}));
  WorkArea& area = *store().currentArea();
  const int code = testsupport::inChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{512 * 1024, 512 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    if (!area.appendRecords(std::string(100 * 1000, ' '))) return 1;  // 100 kB: within the limit
    retries = 1;
    if (area.appendRecords(std::string(100 * 10000, 'x'))) return 2;  // 1 MB: past it
    if (errors.size() != 2 || errors[0].genCode != static_cast<int>(rt::ErrorCode::Write) ||
        !errors[0].canRetry)
      return 3;
    return area.recCount() == 1000 ? 0 : 4;
  });
  EXPECT_EQ(code, 0)
      << "1: the first block refused, 2: the second written, 3: not one retry and one default, "
         "4: the count changed";
}

}  // namespace
}  // namespace ts
