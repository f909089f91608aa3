// NOVOSARQUIVOS and PASTAMODIFICADA while another thread changes the folder.
#include "lib/os/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "lib/os/shell_test_support.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"

namespace los {
namespace {

using testsupport::writeFile;

// Does `change` in the folder after a moment, on a thread of its own.
class LaterChange {
 public:
  // The thread starts as soon as the object is built; joining in the destructor keeps the change's
  // captured references alive until the change has run.
  explicit LaterChange(std::function<void()> change)
      : thread_([change = std::move(change)] {
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          change();
        }) {}
  ~LaterChange() { thread_.join(); }

 private:
  std::thread thread_;
};

// The folder holds a.txt and a sub-folder on entry, and the count of 2 after b.txt arrives shows
// that the sub-folder is not counted.
TEST(NewFiles, TheCountOnceAFileArrives) {
  ui::testing::DialogFolderFixture f;
  writeFile(f.dir() / "a.txt", "");
  std::filesystem::create_directory(f.dir() / "sub");
  LaterChange later([&] { writeFile(f.dir() / "b.txt", ""); });
  EXPECT_EQ(rt::registry().call("NOVOSARQUIVOS", {rt::Value(f.dir().str())}).asInt(), 2);
}

// Esc is the only key fed, so the count on entry comes back; 1 is right only when the fixture's
// folder is the current one.
TEST(NewFiles, EscGivesTheFirstCount) {
  ui::testing::DialogFolderFixture f("\x1b");
  writeFile(f.dir() / "a.txt", "");
  EXPECT_EQ(newFilesCount(""), 1) << "the current folder";
}

// The handler must see exactly one failure, and the routine still returns 0.
TEST(NewFiles, AMissingFolderGoesToTheHandler) {
  ui::testing::DialogFolderFixture f;
  testing::RecordingHandler handler;
  EXPECT_EQ(newFilesCount(f.path("nada")), 0);
  ASSERT_EQ(handler.records().size(), 1u);
  EXPECT_EQ(handler.records()[0].osCode, 3);
}

// The rename leaves the count at 1, so only the folder's time can end the wait.
TEST(FolderModified, ARenameChangesTheTimeButNotTheCount) {
  ui::testing::DialogFolderFixture f;
  writeFile(f.dir() / "a.txt", "");
  LaterChange later([&] { std::filesystem::rename(f.dir() / "a.txt", f.dir() / "b.txt"); });
  rt::Value stamp = rt::registry().call("PASTAMODIFICADA", {rt::Value(f.dir().str())});
  ASSERT_TRUE(stamp.isText());
  EXPECT_TRUE(std::regex_match(stamp.text(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
      << stamp.text();
  EXPECT_TRUE(std::filesystem::exists(f.dir() / "b.txt"));
}

// With escapeEnds true, the queued Esc ends the wait at once.
TEST(FolderModified, EscEndsTheWaitOnlyWhenAllowed) {
  ui::testing::DialogFolderFixture f("\x1b");
  EXPECT_TRUE(folderModified(f.dir().str(), true).isText());
  // Not allowed: the Esc is read and the wait goes on until the folder changes.
  ui::testing::DialogFolderFixture g("\x1b");
  LaterChange later([&] { writeFile(g.dir() / "novo.txt", ""); });
  EXPECT_TRUE(folderModified(g.dir().str(), false).isText());
  EXPECT_TRUE(std::filesystem::exists(g.dir() / "novo.txt"));
}

}  // namespace
}  // namespace los
