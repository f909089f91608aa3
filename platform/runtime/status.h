// Errors as values inside platform/: a Status with a closed set of kinds, and Result<T>.
// Each public platform operation turns a failed Status into an ErrorRecord for the handler at
// one boundary, where the retry/default loop is written once.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace rt {

class Status {
 public:
  enum class Kind { Ok, NotFound, PathNotFound, AccessDenied, SharingViolation, LockViolation, Exists,
                    DiskFull, TooManyOpenFiles, EndOfFile, Corruption, InvalidArgument, Unsupported, IoError };

  Status() = default;
  static Status ok() { return Status(); }
  static Status error(Kind kind, int osCode, std::string message) {
    Status s;
    s.kind_ = kind;
    s.osCode_ = osCode;
    s.message_ = std::move(message);
    return s;
  }

  bool isOk() const { return kind_ == Kind::Ok; }
  explicit operator bool() const { return isOk(); }
  Kind kind() const { return kind_; }
  // The operating-system code in the system's numbering (2 file not found, 32 sharing...).
  int osCode() const { return osCode_; }
  const std::string& message() const { return message_; }

 private:
  Kind kind_ = Kind::Ok;
  int osCode_ = 0;
  std::string message_;
};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status status) : status_(std::move(status)) {}
  bool isOk() const { return status_.isOk(); }
  explicit operator bool() const { return isOk(); }
  const Status& status() const { return status_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  // A temporary result gives its value away, so `for (auto& x : f().value())` walks a value that
  // lives for the loop, never one inside a result already destroyed.
  T value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  T& operator*() { return *value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace rt
