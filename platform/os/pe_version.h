// The version resource of a Windows program or library (.exe, .dll) carried over from a
// Windows installation: our own small reader of the Portable Executable layout, enough to
// find the VS_VERSIONINFO resource and read its fixed versions and its strings.
//
// Layout followed (all integers little-endian; every offset and length is checked against the
// file before use, and a file that breaks any rule is "not a program with a version"):
//
//   offset          size  meaning
//   0               2     "MZ"
//   0x3C            4     e_lfanew: where the PE header starts
//   e_lfanew        4     "PE\0\0"
//   e_lfanew+6      2     number of sections
//   e_lfanew+20     2     size of the optional header
//   e_lfanew+24     2     optional header magic: 0x10B (32-bit) or 0x20B (64-bit)
//   opt+92 / opt+108  4   number of data directories (32-bit / 64-bit)
//   opt+96 / opt+112  8*n data directories; entry 2 = resources (RVA, size)
//   opt+optsize     40*s  section headers: +8 virtual size, +12 RVA, +16 raw size, +20 raw offset
//
//   resource directory (16 bytes, then 8-byte entries): +12 named entries, +14 id entries;
//   entry: name or id (4), offset (4; high bit: a sub-directory). Three levels: type
//   (16 = version), name, language. Leaf: data RVA (4), size (4).
//
//   version block: length (2), value length (2), type (2: 1 text, 0 binary), UTF-16 key ended
//   by 0, padding to 4, value, padding to 4, child blocks up to `length`. The root's key is
//   "VS_VERSION_INFO" and its value the 52-byte fixed file info (signature 0xFEEF04BD, file
//   version at +8/+12, product version at +16/+20); its child "StringFileInfo" holds string
//   tables keyed by language and code page ("041604B0"), each holding named strings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

struct VersionResource {
  std::string fixedFileVersion;     // "1.2.3.4"
  std::string fixedProductVersion;  // "5.6.7.8"
  // The strings of the chosen string table (Brazilian Portuguese 0416 first, else the first
  // table), in file order, as UTF-8: {"ProductVersion", "5.6 beta"}, {"CompanyName", ...}.
  std::vector<std::pair<std::string, std::string>> strings;
  std::string language;  // the chosen table's key ("041604B0"); "" when none

  // The text a listing shows as the product version: the "ProductVersion" string when not
  // blank, else the fixed product version.
  std::string productVersion() const;
  // A string of the chosen table ("" when absent).
  std::string string(std::string_view key) const;
};

// Reads `size` bytes at `offset` into `out`; false when the file has not that many bytes.
using ByteReader = std::function<bool(std::uint64_t offset, std::size_t size, void* out)>;

// The version resource of the file the reader reads; nothing when it is not a PE file, has no
// version resource, or any part of it is out of bounds or malformed.
std::optional<VersionResource> readVersionResource(const ByteReader& read, std::uint64_t fileSize);

// The same for a file on disk; nothing also when it cannot be opened.
std::optional<VersionResource> readVersionResource(std::string_view path);

}  // namespace os
