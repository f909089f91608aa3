// Shell links read back through the shell's own IShellLinkW, as Explorer reads them.
#include <windows.h>
// The headers below need windows.h first.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <filesystem>
#include <string>

#include "platform/os/shell_link.h"
#include "platform/os/system_info.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

struct ReadLink {
  std::wstring target, folder, description, icon;
  int iconIndex = -1;
};

ReadLink readLink(const std::wstring& path) {
  ReadLink r;
  IShellLinkW* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
    return r;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
    wchar_t buffer[MAX_PATH * 2] = {};
    if (SUCCEEDED(link->GetPath(buffer, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) r.target = buffer;
    if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH * 2))) r.folder = buffer;
    if (SUCCEEDED(link->GetDescription(buffer, MAX_PATH * 2))) r.description = buffer;
    if (SUCCEEDED(link->GetIconLocation(buffer, MAX_PATH * 2, &r.iconIndex))) r.icon = buffer;
  }
  if (file) file->Release();
  link->Release();
  return r;
}

TEST(WindowsShellLink, TheShellReadsBackWhatWasWritten) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  testsupport::TempDir dir;
  const std::string folder = dir.str();
  const std::string program = executablePath();
  const ShellLink link{program, folder, "Atalho de manutenção", program};
  auto written = writeShellLink(folder, "Atalho para Ampliação", link);
  ASSERT_TRUE(written) << written.status().message();
  const std::filesystem::path expected = dir.path() / L"Atalho para Ampliação.lnk";
  ASSERT_TRUE(std::filesystem::exists(expected));

  const ReadLink r = readLink(expected.wstring());
  EXPECT_EQ(r.target, std::filesystem::path(program).wstring());
  EXPECT_EQ(r.folder, std::filesystem::path(folder).wstring());
  EXPECT_EQ(r.description, L"Atalho de manutenção");
  EXPECT_EQ(r.icon, std::filesystem::path(program).wstring());
  EXPECT_EQ(r.iconIndex, 0);

  // Written again: replaced, still one file.
  ASSERT_TRUE(writeShellLink(folder, "Atalho para Ampliação", ShellLink{program, "", "", ""}));
  const ReadLink again = readLink(expected.wstring());
  EXPECT_EQ(again.target, std::filesystem::path(program).wstring());
  EXPECT_EQ(again.description, L"");
  EXPECT_FALSE(writeShellLink((dir / "falta").string(), "x", link));
  ::CoUninitialize();
}

}  // namespace
}  // namespace os
