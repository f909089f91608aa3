// WINVER, NUMFILES, INFOREDE, ENVPARAM and REMOTO.
#include "lib/os/system_queries.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>

#include "lib/config/settings_file.h"
#include "platform/os/host_system.h"
#include "platform/runtime/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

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

TEST(SystemQueries, EnvParamAndRemoto) {
  testsupport::ScopedEnv var("AMPLIAR_TESTE_VAR");
  var.set("valor com espaço");
  EXPECT_EQ(rt::registry().call("ENVPARAM", {rt::Value("AMPLIAR_TESTE_VAR")}).text(), "valor com espaço");
  var.set(nullptr);
  EXPECT_EQ(rt::registry().call("ENVPARAM", {rt::Value("AMPLIAR_TESTE_VAR")}).text(), "");

  testsupport::TempDir dir;
  testsupport::ScopedChdir here(dir.path());
  const std::string first = rt::registry().call("REMOTO").text();
  const std::string second = rt::registry().call("REMOTO").text();
  for (const std::string& name : {first, second}) {
    ASSERT_GT(name.size(), 8u) << name;
    EXPECT_EQ(name.substr(0, 4), "HOST") << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".HTM") << name;
    EXPECT_EQ(name.find_first_not_of("0123456789", 4), name.size() - 4) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / name));
  }
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace los
