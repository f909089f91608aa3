// USUARIOSATIVOS: presence files held by live runs are counted and listed; one left behind by a
// run that died is not.
#include "lib/config/active_runs.h"

#include <gtest/gtest.h>

#include "lib/config/program_run.h"
#include "platform/os/share_mode.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace cfg {
namespace {

// Another run: holds the file args[0] with a shared open, as a live run holds its presence file.
SECOND_PROCESS_ACTION(holdPresenceFile) {
  // Static: the open outlives the action, until the process is let go.
  static auto held = os::openShared(args.at(0), os::Access::Read);
  return held ? 0 : 1;
}

TEST(ActiveRuns, CountsLiveRunsAndListsTheirFirstLines) {
  testsupport::TempDir dir;
  testsupport::ScopedChdir cd(dir.path());
  const std::string program = cfg::applicationName();
  ASSERT_FALSE(program.empty());
  testsupport::writeFile(dir / (program + "12.usr"), "15/12/2026 10:00:00 CAIXA01/ana  \r\n() /x/ampliar");
  testsupport::writeFile(dir / (program + "13.usr"), "14/12/2026 09:00:00 CAIXA02/rui\r\n() /x/ampliar");
  testsupport::writeFile(dir / "OUTRO7.usr", "15/12/2026 11:00:00 CAIXA03/eva\r\n() /x/outro");
  testsupport::Holder copy("holdPresenceFile", {(dir / (program + "12.usr")).string()});
  ASSERT_TRUE(copy.held());
  auto other = os::openShared("OUTRO7.usr", os::Access::Read);  // another open in this process
  ASSERT_TRUE(other.isOk());
  // program13.usr is left behind by a run that died: nobody holds it.
  std::vector<std::string> mine, others;
  EXPECT_EQ(activeRuns(&mine, &others), 2);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0], rt::padRight("15/12/2026 10:00:00 CAIXA01/ana", 50));
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0], rt::padRight("15/12/2026 11:00:00 CAIXA03/eva", 50) + " OUTRO7.usr");
  EXPECT_EQ(activeRuns(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir / (program + "13.usr")));  // not removed

  rt::Value listMine = rt::Value::array(), listOthers = rt::Value::array();
  EXPECT_EQ(rt::registry().call("USUARIOSATIVOS", {listMine, listOthers}).asInt(), 2);
  EXPECT_EQ(listMine.arr().size(), 1u);  // filled in place
  EXPECT_EQ(listOthers.arr().size(), 1u);
}

TEST(ActiveRuns, NoPresenceFiles) {
  testsupport::TempDir dir;
  testsupport::ScopedChdir cd(dir.path());
  std::vector<std::string> mine;
  EXPECT_EQ(activeRuns(&mine), 0);
  EXPECT_TRUE(mine.empty());
}

}  // namespace
}  // namespace cfg
