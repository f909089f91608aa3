// The shell's "open" and "print" verbs on Windows: ShellExecuteExW itself, which finds the
// program for a document through its file associations. The parameters go to the program as the
// shell hands them (its command line after the program's name); no command interpreter reads them.
#include <windows.h>
// The headers below need windows.h first.
#include <shellapi.h>

#include <cctype>

#include "platform/os/desktop.h"
#include "platform/os/paths.h"
#include "platform/os/win32_text.h"

namespace os {

namespace {

// The shell's numbering for the error ShellExecuteEx left.
int codeOfError(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return kShellFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kShellPathNotFound;
    case ERROR_ACCESS_DENIED:
      return kShellAccessDenied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kShellOutOfMemory;
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT:
      return kShellBadFormat;
    default:
      return kShellNoAssociation;
  }
}

// The shell runs some handlers through COM in this thread.
class ComApartment {
 public:
  ComApartment()
      : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (ok_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

}  // namespace

int shellExecute(std::string_view verb, std::string_view file, std::string_view parameters, int showMode) {
  std::string v(verb);
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool print = v == "print";
  if (file.empty()) return kShellFileNotFound;
  const std::string target = isUrl(file) ? std::string(file) : hostPath(file);
  const std::wstring wideVerb = print ? L"print" : L"open";
  const std::wstring wideFile = win32::wide(target);
  const std::wstring wideParameters = win32::wide(parameters);

  ComApartment com;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = wideVerb.c_str();
  info.lpFile = wideFile.c_str();
  info.lpParameters = wideParameters.empty() ? nullptr : wideParameters.c_str();
  info.nShow = showMode == 0 ? SW_HIDE : SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info)) {
    const auto code = reinterpret_cast<INT_PTR>(info.hInstApp);
    if (code > 0 && code <= 32) return static_cast<int>(code);
    return codeOfError(::GetLastError());
  }
  if (info.hProcess) ::CloseHandle(info.hProcess);  // nothing waits for the started program
  return kShellOk;
}

}  // namespace os
