// An error record as a run-time value, so DEFERROR, ERRORMESSAGE, _SAIR and GRAVAERROLOG can
// be called by name: the object is shared, as the original's error objects are, so a handler
// called by name that rewrites FILENAME or clears CANDEFAULT changes the caller's record.
#pragma once

#include <memory>

#include "platform/runtime/error.h"
#include "platform/runtime/value.h"

namespace err {

class ErrorObject : public rt::Object {
 public:
  explicit ErrorObject(rt::ErrorRecord record) : record(std::move(record)) {}
  std::string className() const override { return "ERROR"; }
  rt::ErrorRecord record;
};

// Wraps a copy of the record in an object value.
rt::Value errorValue(const rt::ErrorRecord& record);
// The record inside an error object value; nullptr when the value is not one.
rt::ErrorRecord* recordOf(const rt::Value& value);

}  // namespace err
