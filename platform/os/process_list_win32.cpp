// The running processes on Windows, from a Toolhelp snapshot, and ending one of the user's own.
// A process's identity is its id with its creation time (100 ns ticks since 1601), since ids
// are reused; its user is its token's account, and the "user id" kept is that account's
// relative id (the last part of its SID). Ending one checks the whole SID, not that number.
#include <windows.h>
// The headers below need windows.h first.
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "platform/os/process_list.h"
#include "platform/os/win32_text.h"

namespace os {

namespace {

using win32::Handle;

// The account SID of a process's token (empty when it cannot be read).
std::vector<unsigned char> ownerSid(HANDLE process) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  Handle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> info(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, info.data(), size, &size)) return {};
  PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  if (!::IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + ::GetLengthSid(sid));
}

long relativeId(const std::vector<unsigned char>& sid) {
  if (sid.empty()) return -1;
  PSID p = const_cast<unsigned char*>(sid.data());
  const UCHAR count = *::GetSidSubAuthorityCount(p);
  return count == 0 ? -1 : static_cast<long>(*::GetSidSubAuthority(p, count - 1U));
}

const std::vector<unsigned char>& ownSid() {
  static const std::vector<unsigned char> sid = ownerSid(::GetCurrentProcess());
  return sid;
}

std::uint64_t creationTicks(HANDLE process) {
  FILETIME created{}, ended{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::string imagePath(HANDLE process) {
  char path[MAX_PATH * 4];
  DWORD size = sizeof path;
  return ::QueryFullProcessImageNameA(process, 0, path, &size) ? std::string(path, size) : std::string();
}

bool stillRunning(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

}  // namespace

rt::Result<std::vector<ProcessEntry>> listProcesses() {
  Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot)
    return rt::Status::error(rt::Status::Kind::IoError, static_cast<int>(::GetLastError()), "process list");
  std::vector<ProcessEntry> out;
  PROCESSENTRY32 e{};
  e.dwSize = sizeof e;
  for (BOOL more = ::Process32First(snapshot.get(), &e); more; more = ::Process32Next(snapshot.get(), &e)) {
    // The idle process (0) and the kernel's own (4) run no program file.
    if (e.th32ProcessID == 0 || e.th32ProcessID == 4) continue;
    ProcessEntry p;
    p.pid = static_cast<long>(e.th32ProcessID);
    p.name = e.szExeFile;
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, e.th32ProcessID));
    if (process) {
      if (!stillRunning(process.get())) continue;  // ended meanwhile
      p.executablePath = imagePath(process.get());
      p.uid = relativeId(ownerSid(process.get()));
      p.startTicks = creationTicks(process.get());
    }
    out.push_back(std::move(p));
  }
  std::sort(out.begin(), out.end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return out;
}

long currentUserId() { return relativeId(ownSid()); }

// Windows has no request to end that every program hears (a console program has no window to
// close), so the stop is TerminateProcess: Killed when it ends within the grace period.
StopOutcome stopProcess(const ProcessEntry& entry, int graceMs) {
  Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                               static_cast<DWORD>(entry.pid)));
  if (!process) {
    const DWORD err = ::GetLastError();
    return err == ERROR_ACCESS_DENIED ? StopOutcome::Refused : StopOutcome::Gone;
  }
  // The handle holds the process: its id cannot name another one while it is checked and ended.
  if (!stillRunning(process.get()) || creationTicks(process.get()) != entry.startTicks)
    return StopOutcome::Gone;
  if (ownSid().empty() || ownerSid(process.get()) != ownSid()) return StopOutcome::Refused;
  if (!::TerminateProcess(process.get(), 1)) {
    if (!stillRunning(process.get())) return StopOutcome::Gone;
    return ::GetLastError() == ERROR_ACCESS_DENIED ? StopOutcome::Refused : StopOutcome::StillRunning;
  }
  if (::WaitForSingleObject(process.get(), static_cast<DWORD>(std::max(graceMs, 0))) == WAIT_OBJECT_0)
    return StopOutcome::Killed;
  return StopOutcome::StillRunning;
}

}  // namespace os
