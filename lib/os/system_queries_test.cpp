// ENVPARAM and REMOTO. (WINVER, NUMFILES and INFOREDE as Linux answers them are in
// system_queries_posix_test.cpp.)
#include "lib/os/system_queries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace los {
namespace {

TEST(SystemQueries, EnvParamAndRemoto) {
  testsupport::ScopedEnv var("AMPLIAR_TESTE_VAR");
  // The value holds a space and a non-ASCII letter, and it must come back unchanged.
  var.set("valor com espaço");
  EXPECT_EQ(rt::registry().call("ENVPARAM", {rt::Value("AMPLIAR_TESTE_VAR")}).text(), "valor com espaço");
  var.set(nullptr);
  // An unset variable gives "" rather than an error.
  EXPECT_EQ(rt::registry().call("ENVPARAM", {rt::Value("AMPLIAR_TESTE_VAR")}).text(), "");

  testsupport::TempDir dir;
  // Working in an empty temporary folder makes the check that no file exists meaningful.
  testsupport::ScopedChdir here(dir.path());
  const std::string first = rt::registry().call("REMOTO").text();
  const std::string second = rt::registry().call("REMOTO").text();
  for (const std::string& name : {first, second}) {
    ASSERT_GT(name.size(), 8u) << name;
    EXPECT_EQ(name.substr(0, 4), "HOST") << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".HTM") << name;
    // Only digits lie between "HOST" and ".HTM", at least one of them since the name is longer
    // than 8.
    EXPECT_EQ(name.find_first_not_of("0123456789", 4), name.size() - 4) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / name));
  }
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace los
