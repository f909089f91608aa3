// WINVER, NUMFILES and INFOREDE as Linux answers them: no Windows family, the open-files limit
// of setrlimit(), the user from USER. Built on Linux only (Windows answers with its own version,
// handle limit and USERNAME).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/os/system_queries.h"
#include "platform/os/host_system.h"
#include "platform/runtime/registry.h"
#include "tests/support/scoped_env.h"

namespace los {
namespace {

TEST(SystemQueries, WindowsVersionIsNoneOfTheWindowsFamilies) {
  EXPECT_EQ(rt::registry().call("WINVER").text(), "");
  EXPECT_EQ(rt::registry().call("WINVER", {rt::Value(true)}).text(), "");
}

TEST(SystemQueries, NumFilesIsTheOpenFilesLimitOfTheSession) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit lower = saved;
  lower.rlim_cur = 40;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
  rt::Value files = rt::registry().call("NUMFILES");
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(files.asInt(), 40);
}

TEST(SystemQueries, InfoRedeJoinsTheAskedNames) {
  testsupport::ScopedEnv user("USER");
  user.set("maria");
  const std::string station = cfg::computerName();
  ASSERT_FALSE(station.empty());
  std::string domain = os::networkDomain();
  if (domain.empty()) domain = station;
  struct Case {
    std::vector<rt::Value> args;
    std::string text;
  } cases[] = {
      {{}, station + "/maria"},
      {{rt::Value(false), rt::Value(true)}, "maria"},
      {{rt::Value(false), rt::Value(false)}, ""},
      {{rt::Value(true), rt::Value(false)}, station},
      {{rt::Value(true), rt::Value(true), rt::Value(true)}, domain + "/" + station + "/maria"},
      {{rt::Value(false), rt::Value(false), rt::Value(true)}, domain},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::registry().call("INFOREDE", c.args).text(), c.text) << c.text;
}

}  // namespace
}  // namespace los
