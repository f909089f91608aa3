/*
 * Moves error records in and out of run-time values: errorValue wraps a copy in a shared
 * ErrorObject, and recordOf points into that object's record.
 */
#include "lib/errors/error_object.h"

namespace err {

rt::Value errorValue(const rt::ErrorRecord& record) {
  return rt::Value(rt::ObjectRef(std::make_shared<ErrorObject>(record)));
}

rt::ErrorRecord* recordOf(const rt::Value& value) {
  if (!value.isObject()) return nullptr;
  auto* object = dynamic_cast<ErrorObject*>(value.objectRef().get());
  return object != nullptr ? &object->record : nullptr;
}

}  // namespace err
