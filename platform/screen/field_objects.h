// Input fields as values: the objects of class GET that a program lists and hands to a read
// (the "list of input fields" of READMODAL, READUPDATED and the widgets' routines).
//
//   GETNEW(row, col, block, name, picture, colour)  a new field; it edits the variable `name`
//                                  of the form's variable table (the block, kept in BLOCK, is
//                                  not used to read or write the value)
//   READMODAL(list [, first])      reads a form made of the list's fields, from field `first`
//                                  (1-based, default 1); .T. when some field was changed
//
// Variables of a GET (obj:NAME, obj:NAME := x): ROW, COL, NAME, PICTURE, BLOCK, PREBLOCK
// (entry condition), POSTBLOCK (validation), COLORSPEC, HIDEINPUT, CARGO. A condition is a
// block, called with the field's object, or an expression text; anything else counts as none.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/runtime/value.h"
#include "platform/screen/form.h"

namespace scr {

inline constexpr const char* kFieldClass = "GET";

// A new field object.
rt::Value newFieldObject(int row, int col, std::string_view name, std::string_view picture = "",
                         std::string_view colour = "");

// The form field a GET object describes; nullopt for a value that is not one.
std::optional<Field> fieldOf(const rt::Value& object);

// READMODAL: reads the fields of the list's GET objects (other elements are skipped) from the
// `first` one (0-based) and tells whether a field was left changed.
ReadResult readFieldList(const rt::Array& list, std::size_t first = 0);

}  // namespace scr
