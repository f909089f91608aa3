// The way a Windows test (under Wine) reaches a real server: a Windows program cannot start
// Linux programs, so scripts/test-windows starts tests/tools/test_servers.py on the Linux side
// and hands its port to the tests in AMPLIAR_TEST_SERVERS. A test asks it for a server (the web
// server, tinyproxy) and keeps the connection open for the server's life.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Asks for the server `words` name (see test_servers.py) and returns the connection that keeps
// it alive, giving its port. Throws with the reason when there is no such service or the server
// did not start.
std::intptr_t startLinuxServer(const std::vector<std::string>& words, int& port);
// Closes the connection: the server is stopped.
void stopLinuxServer(std::intptr_t connection);

// The Linux path of a Windows path, as Wine maps its drives (Z: is "/").
std::string linuxPath(const std::string& windowsPath);

}  // namespace testsupport
