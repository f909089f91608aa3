// The mail hand-off on Windows: Simple MAPI's MAPISendMail (mapi32.dll), which opens the
// default mail program's new message with the files attached. The default mail program is the
// one the registry names under Software\Clients\Mail (the user's choice, else the computer's);
// without one there is no hand-off. MAPISendMail may not return until the user sends or closes
// the message, so it runs on a thread of its own that is watched for kMailWatchMs.
#include <windows.h>
// The headers below need windows.h first.
#include <mapi.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/os/mail_handoff.h"
#include "platform/os/paths.h"

namespace os {

namespace {

// The default value of `root`\Software\Clients\Mail ("" when it is not set).
std::string defaultMailClient(HKEY root) {
  char value[256] = {};
  DWORD size = sizeof value;
  if (::RegGetValueA(root, "Software\\Clients\\Mail", nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return "";
  return value;
}

MailOutcome outcomeOf(ULONG result) {
  switch (result) {
    case SUCCESS_SUCCESS:
    case MAPI_E_USER_ABORT:  // the message was open in the mail program; the user closed it
      return MailOutcome::Handed;
    case MAPI_E_ATTACHMENT_NOT_FOUND:
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
    case MAPI_E_BAD_RECIPTYPE:
      return MailOutcome::Failed;
    default:  // no provider, refused logon, not supported
      return MailOutcome::NoMailProgram;
  }
}

// Sends the files through MAPISendMail of mapi32.dll; the files' host paths are kept alive by
// the caller's copy.
MailOutcome sendWithMapi(const std::vector<std::string>& paths) {
  HMODULE mapi = ::LoadLibraryA("mapi32.dll");
  if (mapi == nullptr) return MailOutcome::NoMailProgram;
  auto send =
      reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(::GetProcAddress(mapi, "MAPISendMail")));
  MailOutcome outcome = MailOutcome::NoMailProgram;
  if (send != nullptr) {
    std::vector<MapiFileDesc> attachments(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      attachments[i].nPosition = static_cast<ULONG>(-1);  // not placed in the text
      attachments[i].lpszPathName = const_cast<char*>(paths[i].c_str());
    }
    MapiMessage message{};
    message.nFileCount = static_cast<ULONG>(attachments.size());
    message.lpFiles = attachments.data();
    outcome = outcomeOf(send(0, 0, &message, MAPI_DIALOG | MAPI_LOGON_UI, 0));
  }
  ::FreeLibrary(mapi);
  return outcome;
}

}  // namespace

std::string mailProgram() {
  std::string client = defaultMailClient(HKEY_CURRENT_USER);
  if (client.empty()) client = defaultMailClient(HKEY_LOCAL_MACHINE);
  return client;
}

MailOutcome handOffMail(const std::vector<std::string>& files) {
  if (mailProgram().empty()) return MailOutcome::NoMailProgram;
  auto paths = std::make_shared<std::vector<std::string>>();
  for (const std::string& f : files) paths->push_back(hostPath(f));
  std::packaged_task<MailOutcome()> task([paths] { return sendWithMapi(*paths); });
  std::future<MailOutcome> result = task.get_future();
  std::thread(std::move(task)).detach();
  // A mail program that keeps its window open past the watch has the files.
  if (result.wait_for(std::chrono::milliseconds(kMailWatchMs)) != std::future_status::ready)
    return MailOutcome::Handed;
  return result.get();
}

}  // namespace os
