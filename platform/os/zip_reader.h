// Reading entries of a ZIP archive (libzip underneath): the container of the spreadsheet files
// (.xlsx, .ods) the import reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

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

 private:
  struct Impl;
  explicit ZipReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace os
