// A file written front to back: the printer channel's file and the extra copy of the console
// text. Opened write-only, emptied or appended to; every write goes to its end.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or opens it to write after what it holds when `append`.
  static rt::Result<OutputFile> open(std::string_view path, bool append);

  bool isOpen() const { return fd_ >= 0; }
  // Adds the bytes at the end. A failure is also kept for close() to report: the writers of a
  // print job go on and learn of a lost line when the job ends.
  rt::Status write(std::string_view bytes);
  // Closes the file; the first failure of a write or of the close itself, if any.
  rt::Status close();

 private:
  explicit OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
  rt::Status failure_;
};

}  // namespace os
