// The parts of an output file that are the same on every system: its life and its moves.
// Opening, writing and closing are the system's (output_file_posix.cpp, output_file_win32.cpp).
#include "platform/os/output_file.h"

#include <utility>

namespace os {

OutputFile::~OutputFile() { (void)close(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), failure_(std::move(other.failure_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

}  // namespace os
