// FILECOPY32 on a full disk, made by the file-size limit of setrlimit() in a fork()ed process:
// the copy fails and leaves the destination as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "lib/os/shell_copies_test_support.h"
#include "tests/support/second_process.h"

namespace los {
namespace {

using testing::FileCopyProgressTest;
using testsupport::readFile;
using testsupport::writeFile;

TEST_F(FileCopyProgressTest, AFailedCopyLeavesNoPartialTarget) {
  writeFile(f_.dir() / "destino" / "GRANDE.DAT", "a copia de ontem");
  // The file-size limit makes the writes fail past 3 chunks, as a full disk does.
  const int code = testsupport::inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small {
      3 * os::kCopyChunk, 3 * os::kCopyChunk
    };
    ::setrlimit(RLIMIT_FSIZE, &small);
    testing::RecordingHandler handler;
    const bool copied =
        copy({rt::Value(path("GRANDE.DAT")), rt::Value(path("destino")), rt::Value(true), rt::Value(true)})
            .logical();
    return copied                                           ? 1
           : handler.records().size() != 1                  ? 2
           : handler.records()[0].operation != "FILECOPY32" ? 3
                                                            : 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(f_.dir() / "destino" / "GRANDE.DAT"), "a copia de ontem");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f_.dir() / "destino"), {}), 1)
      << "no temporary file left";
}

}  // namespace
}  // namespace los
