// Shell links through the shell's own COM objects: IShellLinkW filled in, IPersistFile saves it.
#include <windows.h>
// The headers below need windows.h first.
#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/shell_link.h"
#include "platform/os/win32_text.h"

namespace os {

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  // Releases the one reference this object owns; copying is deleted so that it is released only
  // once.
  ~ComRef() {
    if (p_) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  // The slot for CoCreateInstance or QueryInterface to fill. Call it only while empty, because a
  // held pointer would be overwritten without Release.
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

rt::Status failed(HRESULT hr, std::string_view path, const char* step) {
  // An HRESULT wrapping a Win32 error is turned back into that code (0x80070005 gives 5, access
  // denied); any other facility becomes ERROR_GEN_FAILURE. The status keeps statusFromWin32's kind
  // and code but names the step that failed.
  const DWORD code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : ERROR_GEN_FAILURE;
  rt::Status s = statusFromWin32(code, path);
  return rt::Status::error(s.kind(), s.osCode(), std::string(path) + ": " + step + " failed");
}

std::wstring utf8Wide(std::string_view text) {
  if (text.empty()) return {};
  // The first call measures the UTF-16 length and the second fills it; when measuring fails, the
  // result is empty.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace

bool desktopUsesShellLinks() { return true; }

rt::Result<std::string> writeShellLink(std::string_view folderIn, std::string_view name,
                                       const ShellLink& link) {
  std::string folder = hostPath(folderIn);
  // A separator is added only when missing, so "C:\Desk" and "C:\Desk\" give the same path. An
  // empty folder leaves the bare name, relative to the current folder.
  if (!folder.empty() && !isSeparator(folder.back())) folder += '\\';
  // This narrow path is only returned and used in messages. The file itself is saved under
  // `where`, which is built in wide text straight from the UTF-8 name.
  const std::string path = folder + win32::narrow(utf8Wide(name)) + std::string(kShellLinkExtension);
  // S_FALSE (COM already set up on this thread) also counts as success and needs its own
  // CoUninitialize. A failure, such as a different apartment mode, leaves COM as it was, and
  // nothing is undone.
  const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct Uninit {
    bool on;
    ~Uninit() {
      if (on) ::CoUninitialize();
    }
  } uninit{SUCCEEDED(init)};

  // Declared after uninit, so these interfaces are released before CoUninitialize runs on every
  // return path.
  ComRef<IShellLinkW> shell;
  HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(shell.out()));
  if (FAILED(hr)) return failed(hr, path, "the shell link object");
  const std::wstring target = win32::wide(hostPath(link.target));
  if (FAILED(hr = shell->SetPath(target.c_str()))) return failed(hr, path, "SetPath");
  if (!link.workingFolder.empty()) {
    const std::wstring working = win32::wide(hostPath(link.workingFolder));
    if (FAILED(hr = shell->SetWorkingDirectory(working.c_str())))
      return failed(hr, path, "SetWorkingDirectory");
  }
  if (!link.description.empty()) {
    const std::wstring description = utf8Wide(link.description);
    if (FAILED(hr = shell->SetDescription(description.c_str()))) return failed(hr, path, "SetDescription");
  }
  if (!link.icon.empty()) {
    const std::wstring icon = win32::wide(hostPath(link.icon));
    // Icon index 0 selects the first icon in the file.
    if (FAILED(hr = shell->SetIconLocation(icon.c_str(), 0))) return failed(hr, path, "SetIconLocation");
  }
  ComRef<IPersistFile> file;
  if (FAILED(hr = shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()))))
    return failed(hr, path, "IPersistFile");
  const std::wstring where = win32::wide(folder) + utf8Wide(name) + L".lnk";
  // TRUE makes the saved file the link object's current file; an existing link at that path is
  // replaced.
  if (FAILED(hr = file->Save(where.c_str(), TRUE))) return failed(hr, path, "saving the link");
  return path;
}

}  // namespace os
