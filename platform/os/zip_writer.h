// The ZIP writer: packs files (and, when asked, whole folders) into one standard ZIP archive
// (libzip underneath on Linux, zip_writer_posix.cpp; on Windows the archive is laid out by
// zip_writer_win32.cpp on zlib's deflate, and refuses a file of 4 GB or more). The mail archives
// and the compressed folders of WINDOWS_ZIP both come from here.
//
// Every file is deflated at the level asked (9 by the system's archives) and, when a password
// is given, protected with the ZIP format's traditional (PKWARE) encryption, the one every
// unzip tool reads. A file of the list is stored under its own name, without folder or drive.
// With `wholeFolders`, a folder of the list goes in as the Windows shell's compressed folders
// hold it: under its own name with everything below it ("PASTA/", "PASTA/A.TXT",
// "PASTA/SUB/"...), entries in name order, a folder met again through a link entered once.
// Entries keep the file's modification time; those of a folder walk also its permission bits.
// Names that are UTF-8 carry the format's UTF-8 flag; others are stored as their bytes. Two
// entries of the same name are refused (one would hide the other).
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
  // Called as each file is read: its 0-based index among the files packed (in the order they
  // go in), the bytes read so far and its size.
  std::function<void(std::size_t index, std::uint64_t done, std::uint64_t size)> progress;
  bool wholeFolders = false;         // false: a folder in `files` is refused
};

// Writes the archive. A failure says why (the OS code of the first thing that went wrong, and
// the path in its message) and, in `failedPath` when given, which file or the archive itself it
// concerns; nothing is then left under the archive's name that was not there before, nor any
// temporary file beside it.
rt::Status writeZip(const ZipRequest& request, std::string* failedPath = nullptr);

// The name an entry gets for a path: the part after the last "/" or "\" (and after a drive).
std::string zipEntryName(std::string_view path);

}  // namespace os
