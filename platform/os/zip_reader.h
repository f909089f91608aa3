// Reading entries of a ZIP archive: the container of the spreadsheet files (.xlsx, .ods) the
// import reads. On Linux libzip reads them (zip_reader_posix.cpp); on Windows the archive's
// records are read by zip_reader_win32.cpp and its entries inflated by zlib, which refuses ZIP64
// archives (Unsupported).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

// One entry of an open archive read from its start a piece at a time, so an entry larger than
// the memory can be parsed as it comes. Valid while the ZipReader that opened it lives.
class ZipEntryStream {
 public:
  ~ZipEntryStream();
  ZipEntryStream(ZipEntryStream&&) noexcept;
  ZipEntryStream& operator=(ZipEntryStream&&) noexcept;

  // Up to `size` bytes into `buffer`; 0 at the end of the entry. More bytes than the bound the
  // stream was opened with: InvalidArgument (the stated size of a hostile archive may lie); a
  // failed read, or a checksum that does not match at the end: Corruption. After a failure
  // every later read fails the same way.
  rt::Result<std::size_t> read(char* buffer, std::size_t size);

 private:
  friend class ZipReader;
  struct Impl;
  explicit ZipEntryStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class ZipReader {
 public:
  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;

  // Opens an archive for reading. Not a ZIP archive, or a damaged one: Corruption; a missing
  // file: NotFound (OS code 2).
  static rt::Result<ZipReader> open(std::string_view path);

  bool has(std::string_view entry) const;
  // The whole entry, at most `maxBytes` of it uncompressed (a larger one is InvalidArgument,
  // so a hostile archive cannot make the reader take all memory). A missing entry: NotFound;
  // an encrypted one: Unsupported; a damaged one: Corruption.
  rt::Result<std::string> read(std::string_view entry, std::uint64_t maxBytes) const;
  // The entry as a stream of at most `maxBytes` uncompressed bytes, with the same failures as
  // read (an entry whose stated size is over the bound is refused at once).
  rt::Result<ZipEntryStream> stream(std::string_view entry, std::uint64_t maxBytes) const;

 private:
  struct Impl;
  explicit ZipReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace os
