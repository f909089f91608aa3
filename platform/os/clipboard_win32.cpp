// The desktop's clipboard on Windows: the system's own, through the clipboard API.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/os/clipboard.h"

namespace os {

// Windows needs no tool: the text goes to the clipboard directly.
ArgumentList desktopClipboardTool() { return {}; }

bool copyToDesktopClipboard(std::string_view utf8Text) {
  int wide = ::MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), nullptr, 0);
  if (wide < 0) return false;
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (static_cast<std::size_t>(wide) + 1) * sizeof(wchar_t));
  if (!memory) return false;
  auto* text = static_cast<wchar_t*>(::GlobalLock(memory));
  ::MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), text, wide);
  text[wide] = L'\0';
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(nullptr)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  bool taken = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  ::CloseClipboard();
  if (!taken) ::GlobalFree(memory);  // the clipboard owns it only once taken
  return taken;
}

}  // namespace os
