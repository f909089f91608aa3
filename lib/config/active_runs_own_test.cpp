// USUARIOSATIVOS as a program sees it at run time: this run and a second process of the same
// program, each started the usual way and holding its presence file, and a file left behind by
// a crashed run. The own run's line is marked "(eu)".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "lib/config/active_runs.h"
#include "lib/config/program_run.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace cfg {
namespace {

using testsupport::readFile;
using testsupport::writeFile;

// The first line of a presence file as the lists show it.
std::string firstLine(const std::string& path) {
  std::string text = readFile(path);
  return rt::alltrim(text.substr(0, text.find("\r\n")));
}

// A second run of this program in the current folder; it is killed, without its shutdown.
SECOND_PROCESS_ACTION(startASecondRun) {
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  cfg::startUp();
  return cfg::presenceFileName().empty() ? 1 : 0;
}

TEST(ActiveRunsOwnRun, TwoLiveRunsAndAFileLeftBehind) {
  testsupport::TempDir dir;
  testsupport::ScopedChdir here(dir.path());
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  const std::string app = cfg::applicationName();
  // Left behind by a run that crashed: nobody holds it. (Number 0 is never drawn for a run.)
  writeFile(dir / (app + "0.usr"), "01/01/2026 08:00:00 CAIXA09/morto\r\n() /opt/" + app);

  // A second run of this program, in a process of its own.
  testsupport::Holder child("startASecondRun", {});
  ASSERT_TRUE(child.held());
  std::string childFile;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != app + "0.usr" && e.path().extension() == ".usr") childFile = name;
  }
  ASSERT_FALSE(childFile.empty());

  cfg::startUp();  // this run
  const std::string ownFile = cfg::presenceFileName();
  ASSERT_FALSE(ownFile.empty());
  ASSERT_NE(ownFile, childFile);

  rt::Value mine = rt::Value::array(), others = rt::Value::array();
  EXPECT_EQ(rt::registry().call("USUARIOSATIVOS", {mine, others}).asInt(), 2);
  EXPECT_TRUE(others.arr().empty());
  std::vector<std::string> got;
  for (const rt::Value& v : mine.arr()) got.push_back(v.text());
  std::vector<std::string> expected = {rt::padRight(firstLine(ownFile) + "(eu)", 50),
                                       rt::padRight(firstLine(childFile), 50)};
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);

  child.kill();
  EXPECT_EQ(activeRuns(), 1) << "the killed run's file is left behind, not counted";
  cfg::shutDown();
  EXPECT_EQ(activeRuns(), 0);
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  rt::settings().reset();
}

}  // namespace
}  // namespace cfg
