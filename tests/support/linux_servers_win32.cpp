/*
 * Lets a test running under Wine reach servers on the Linux side. startLinuxServer connects over
 * loopback TCP to the port in AMPLIAR_TEST_SERVERS, sends one tab-joined request line and reads
 * back a line holding the new server's port. It then hands back the open socket, and closing it
 * with stopLinuxServer ends that server. linuxPath turns a Windows path into the Linux one through
 * Wine's own kernel32 export, so the Linux side can open the test's files.
 */
#include "tests/support/linux_servers_win32.h"

// Winsock before windows.h, which would bring in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
// (kept apart so that the order stays)
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace testsupport {
namespace {

// Winsock must be started before any socket call. call_once starts it once per process, and a
// throw inside the lambda leaves the flag unset, so the next call tries again.
void startWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock did not start");
  });
}

}  // namespace

std::intptr_t startLinuxServer(const std::vector<std::string>& words, int& port) {
  const char* service = std::getenv("AMPLIAR_TEST_SERVERS");
  if (service == nullptr || std::atoi(service) <= 0)
    throw std::runtime_error(
        "AMPLIAR_TEST_SERVERS is not set: run the Windows tests through scripts/test-windows, which starts "
        "tests/tools/test_servers.py");
  startWinsock();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = ::htons(static_cast<u_short>(std::atoi(service)));
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(s);
    throw std::runtime_error("tests/tools/test_servers.py does not answer on port " + std::string(service));
  }
  std::string line;
  // For words {"fixture", "make_ods", "/tmp/a.ods"} the line is fixture, TAB, make_ods, TAB,
  // /tmp/a.ods, then a newline.
  for (std::size_t i = 0; i < words.size(); ++i) line += (i ? "\t" : "") + words[i];
  line += "\n";
  if (::send(s, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) {
    ::closesocket(s);
    throw std::runtime_error("test_servers.py: the request was not sent");
  }
  std::string reply;
  char c;
  while (::recv(s, &c, 1, 0) == 1 && c != '\n') reply += c;
  // A reply that is not a positive number, such as an error text, leaves port at zero or below and
  // is thrown as the reason. A connection closed without a reply gives "no reply".
  port = reply.empty() ? 0 : std::atoi(reply.c_str());
  if (port <= 0) {
    ::closesocket(s);
    throw std::runtime_error("test_servers.py: " + (reply.empty() ? std::string("no reply") : reply));
  }
  return static_cast<std::intptr_t>(s);
}

void stopLinuxServer(std::intptr_t connection) {
  if (connection != -1) ::closesocket(static_cast<SOCKET>(connection));
}

std::string linuxPath(const std::string& windowsPath) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto toUnix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr)
    throw std::runtime_error("not running under Wine: no Linux side to start servers on");
  const int n = ::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), n);
  char* unix = toUnix(wide.c_str());
  if (unix == nullptr) throw std::runtime_error("Wine has no Linux path for " + windowsPath);
  std::string out = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return out;
}

}  // namespace testsupport
