// Small field utilities of the current table: STRFIELD (a number as its field stores it),
// GETFIELDS and SETFIELDS (field values read and written by name, names the table lacks
// ignored).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace transfer {

// STRFIELD: the value right-aligned in the numeric field's length with its decimals; the
// field's current value when `value` is nil. "" when there is no table or no such field.
std::string numberAsField(std::string_view field, const rt::Value& value = {});

// GETFIELDS: {name, value} of each name the current table has, in the order given.
rt::Value getFields(const rt::Value& names);

// SETFIELDS: each {name, value} stored in its field when the table has it; the empty list.
rt::Value setFields(const rt::Value& pairs);

}  // namespace transfer
