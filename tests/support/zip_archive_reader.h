// A ZIP reader of the tests' own, for the Windows tests, which cannot start the Linux readers
// (unzip, zipinfo, Python's zipfile): the end record, the central directory, each local header
// and data descriptor checked against it, the data decrypted with the traditional cipher as a
// reader does (the check byte compared), inflated by zlib and its CRC-32 compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
  std::string name;
  std::uint32_t flags = 0, method = 0, time = 0, date = 0, crc = 0, compressed = 0, size = 0, attributes = 0;
  std::string content;
  bool passed = false;  // headers agree, the check byte, inflate and the CRC all passed
};

// Every entry of the archive in central directory order. `problems` gathers what disagrees.
std::vector<ZipEntry> readZipArchive(const std::string& path, const std::string& password,
                                     std::string& problems);

// "name|method|encrypted|content|passed" for each entry, in order, after the problems found; a
// content of more than 64 bytes is shown as its size and whether it equals `large`.
std::string zipSummary(const std::string& archive, const std::string& password,
                       const std::string& large = "");

}  // namespace testsupport
