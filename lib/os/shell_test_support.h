// Shared by the shell routine tests: an error handler that records what reaches it and lets
// the operation fail softly. Header only; included by tests.
#pragma once

#include <vector>

#include "platform/runtime/error.h"

namespace los::testing {

class RecordingHandler {
 public:
  RecordingHandler() {
    previous_ = rt::installErrorHandler([this](rt::ErrorRecord& r) {
      records_.push_back(r);
      return rt::HandlerAnswer::fallBack();
    });
  }
  ~RecordingHandler() { rt::installErrorHandler(previous_); }
  RecordingHandler(const RecordingHandler&) = delete;
  RecordingHandler& operator=(const RecordingHandler&) = delete;
  const std::vector<rt::ErrorRecord>& records() const { return records_; }

 private:
  rt::ErrorHandler previous_;
  std::vector<rt::ErrorRecord> records_;
};

}  // namespace los::testing
