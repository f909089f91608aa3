// The ZIP writer: packs files into one standard ZIP archive (libzip underneath).
//
// Every entry is deflated at the level asked (9 by the system's archives) and, when a password
// is given, protected with the ZIP format's traditional (PKWARE) encryption, the one every
// unzip tool reads. An entry is stored under the file's own name, without folder or drive.
// Names that are UTF-8 carry the format's UTF-8 flag; others are stored as their bytes.
//
// The archive is written under a temporary name beside the final one, synced, and renamed over
// the final name only when complete, so the final name never holds a half-written archive: a
// file that vanishes or cannot be read, a full disk or a killed run leave whatever was there
// before (or nothing). Files are read in chunks; memory stays flat however large they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/status.h"

namespace os {

struct ZipRequest {
  std::string archive;               // the final path of the archive
  std::vector<std::string> files;    // host paths of the files to pack, in order
  std::string password;              // "" = no encryption
  int level = 9;                     // deflate level 1..9
  // Called as each file is read: its 0-based index, the bytes read so far and its size.
  std::function<void(std::size_t index, std::uint64_t done, std::uint64_t size)> progress;
};

// Writes the archive. A failure says why (the OS code of the first thing that went wrong, and
// the path in its message) and, in `failedPath` when given, which file or the archive itself it
// concerns; nothing is then left under the archive's name that was not there before, nor any
// temporary file beside it.
rt::Status writeZip(const ZipRequest& request, std::string* failedPath = nullptr);

// The name an entry gets for a path: the part after the last "/" or "\" (and after a drive).
std::string zipEntryName(std::string_view path);

}  // namespace os
