// The files the engine reads and writes: disk files (through platform/os) or the in-memory
// "MEM:" area, behind one small interface. Locks of memory files are kept in a table of the
// process so that two opens of one memory table still exclude each other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"
#include "platform/tablestore/table_structure.h"

namespace ts {

class StoreFile {
 public:
  virtual ~StoreFile() = default;
  virtual const std::string& path() const = 0;
  // Reads up to `size` bytes; the count read (short only at end of file).
  virtual rt::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
  virtual rt::Status writeAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
  virtual rt::Result<std::uint64_t> size() = 0;
  virtual rt::Status truncate(std::uint64_t size) = 0;
  virtual rt::Status sync() = 0;
  // Copies the first `size` bytes of `source` to the start of this file.
  virtual rt::Status copyFrom(StoreFile& source, std::uint64_t size);
  virtual rt::Status tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) = 0;
  virtual rt::Status lockWait(std::uint64_t offset, std::uint64_t length, bool exclusive) = 0;
  virtual rt::Status unlock(std::uint64_t offset, std::uint64_t length) = 0;
  // Whether another open holds a lock overlapping [offset, offset + length) (nothing taken).
  virtual rt::Result<bool> lockedByOthers(std::uint64_t offset, std::uint64_t length) = 0;
  // Whether this open is still the file found under its path: a swap may have renamed the
  // file away while an open waited for its lock. Memory files are never renamed.
  virtual bool stillAtPath() const { return true; }

  // Reads exactly `size` bytes, or fails with EndOfFile (OS code 38).
  rt::Status readExact(std::uint64_t offset, void* buffer, std::size_t size);
};

// Opens an existing file (disk or memory). `write` false opens it read-only.
rt::Result<std::unique_ptr<StoreFile>> openStoreFile(std::string_view path, bool write);
// Creates or truncates a file.
rt::Result<std::unique_ptr<StoreFile>> createStoreFile(std::string_view path);
bool storeFileExists(std::string_view path);
rt::Status removeStoreFile(std::string_view path);

}  // namespace ts
