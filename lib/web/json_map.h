// JSON texts to the system's values and back: JSONTOHASH and HASHTOJSON.
//
// Reading: an object becomes a hash with its members in order, an array a list, a string a
// text (escapes decoded, "\/" as "/"), a number a number (with as many decimals as it was
// written with), true/false logicals, null nil. Texts keep their bytes: a UTF-8 document gives
// UTF-8 texts (TROCAACENTO mode 8 turns them into code page 850); a document that is not valid
// UTF-8 (code page 850 or Windows-1252 bytes, as HASHTOJSON writes our own texts) is read byte
// for byte. Nesting deeper than kMaxJsonDepth is refused as invalid.
//
// Writing: "{" members "}" with no blanks or line breaks; key as a JSON string, ":", value.
// Values: hash -> object, list -> array, text -> string with the standard escapes (bytes from
// 0x80 up are written as they are), number -> plain decimal notation with its own decimals,
// logical -> true/false, nil -> null, date -> string in the current date format. Keys that are
// not texts are written as their X_TO_C text; blocks, objects and pointers are written as null.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/status.h"
#include "platform/runtime/value.h"

namespace web {

inline constexpr int kMaxJsonDepth = 512;

// Parses without raising: the value, or a Status (InvalidArgument) saying what is wrong and at
// which byte.
rt::Result<rt::Value> parseJson(std::string_view text);

// JSONTOHASH: the value of the text. Invalid JSON is raised to the error handler (generic code
// 1, subsystem "JSON", the text's first 200 bytes in ARGS); the result is then the handler's
// substitute, or nil.
rt::Value jsonToValue(std::string_view text);

// HASHTOJSON: the JSON text of a value (normally a hash). A list that holds itself, directly or
// through its elements, is written as null where it repeats.
std::string valueToJson(const rt::Value& value);

}  // namespace web
