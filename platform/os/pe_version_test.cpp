// The version reader against program files made by the MinGW binutils, and against the same
// files cut short or patched: a damaged file gives nothing, never a read past its end.
#include "platform/os/pe_version.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/pe_fixture.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::buildPe;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::versionScript;
using testsupport::writeFile;

std::optional<VersionResource> readBytes(const std::string& bytes) {
  ByteReader read = [&](std::uint64_t offset, std::size_t n, void* out) {
    if (offset > bytes.size() || n > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, n);
    return true;
  };
  return readVersionResource(read, bytes.size());
}

class PeVersionTest : public ::testing::Test {
 protected:
  std::string build(const std::string& script) {
    const auto path = dir_ / "prog.exe";
    std::string failure = buildPe(path, script);
    EXPECT_EQ(failure, "");
    return path.string();
  }
  TempDir dir_;
};

TEST_F(PeVersionTest, ReadsTheStringsAndTheFixedVersions) {
  const std::string exe = build(versionScript("5.6 beta", "1,2,3,4"));
  auto v = readVersionResource(exe);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->productVersion(), "5.6 beta");
  EXPECT_EQ(v->fixedFileVersion, "1.2.3.4");
  EXPECT_EQ(v->fixedProductVersion, "5.6.7.8");
  EXPECT_EQ(v->string("CompanyName"), "Empresa Exemplo");
  EXPECT_EQ(v->string("ProductName"), "Sistema Exemplo");
  EXPECT_EQ(v->language, "041604B0");
}

TEST_F(PeVersionTest, AccentedTextsComeBackAsUtf8AndABlankStringGivesTheFixedVersion) {
  auto accented = readVersionResource(build(versionScript("Versão 2ª", "1,0,0,0", "040904B0")));
  ASSERT_TRUE(accented);
  EXPECT_EQ(accented->productVersion(), "Versão 2ª");
  EXPECT_EQ(accented->language, "040904B0");
  auto blank = readVersionResource(build(versionScript("  ")));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->productVersion(), "5.6.7.8");
}

TEST_F(PeVersionTest, FilesThatAreNotProgramsWithAVersionGiveNothing) {
  writeFile(dir_ / "texto.exe", "MZ isto nao e um programa");
  EXPECT_FALSE(readVersionResource((dir_ / "texto.exe").string()));
  writeFile(dir_ / "vazio.dll", "");
  EXPECT_FALSE(readVersionResource((dir_ / "vazio.dll").string()));
  EXPECT_FALSE(readVersionResource((dir_ / "nao-existe.exe").string()));
}

TEST_F(PeVersionTest, EveryCutOfTheFileIsReadSafely) {
  const std::string whole = readFile(build(versionScript("5.6 beta")));
  ASSERT_TRUE(readBytes(whole));
  // Any shorter file has lost a part the reader needs, or at least cannot be trusted whole;
  // the reader must stay inside the bytes it has (the reader function refuses any read
  // beyond them) and never crash.
  int readable = 0;
  for (std::size_t cut = 0; cut < whole.size(); cut += 7)
    if (auto v = readBytes(whole.substr(0, cut)); v && v->productVersion() == "5.6 beta") ++readable;
  // Only cuts past the version data (in the file's tail padding) may still read it.
  EXPECT_LT(readable, static_cast<int>(whole.size() / 7 / 2));
}

TEST_F(PeVersionTest, PatchedHeadersGiveNothing) {
  const std::string whole = readFile(build(versionScript("5.6 beta")));
  auto u32at = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(whole[at + 3])) << 24;
  };
  auto patch32 = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = whole;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  const std::size_t lfanew = u32at(0x3C);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"e_lfanew past the end", patch32(0x3C, 0xFFFFFFF0u)},
      {"PE signature", patch32(lfanew, 0x00004551u)},
      {"section count huge",
       [&] {
         std::string b = whole;
         b[lfanew + 6] = '\xFF';
         b[lfanew + 7] = '\xFF';
         return b;
       }()},
      {"optional header magic",
       [&] {
         std::string b = whole;
         b[lfanew + 24] = 0x0C;
         return b;
       }()},
  };
  for (const Case& c : cases) EXPECT_FALSE(readBytes(c.bytes)) << c.what;
}

}  // namespace
}  // namespace os
