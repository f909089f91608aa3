// The default mail program on Windows, read from the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/os/mail_handoff.h"

namespace os {
namespace {

constexpr const char* kClients = "Software\\Clients\\Mail";

std::string computersMailProgram() {
  char value[256] = {};
  DWORD size = sizeof value;
  return ::RegGetValueA(HKEY_LOCAL_MACHINE, kClients, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) ==
                 ERROR_SUCCESS
             ? value
             : "";
}

// The user's choice first, else the computer's (Wine's prefix names its "Native Mail Client").
TEST(WindowsMail, TheDefaultMailProgramIsTheOneTheRegistryNames) {
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kClients);
  EXPECT_EQ(mailProgram(), computersMailProgram());

  const char name[] = "Correio de Teste";
  ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, kClients, nullptr, REG_SZ, name, sizeof name),
            ERROR_SUCCESS);
  EXPECT_EQ(mailProgram(), "Correio de Teste");
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kClients);
  EXPECT_EQ(mailProgram(), computersMailProgram());
}

}  // namespace
}  // namespace os
