// Byte-transparent reading of web texts: the Latin-1 detour that lets a UTF-8-only reader take a code page 850 or Windows-1252 text and give back the
// same bytes.
#pragma once

#include <string>
#include <string_view>

namespace web::bytes {

// Every byte from 0x80 up as the UTF-8 form of the code point of the same number.
std::string latin1ToUtf8(std::string_view s);

// The way back: code points U+0080..U+00FF become single bytes again; anything else (other
// UTF-8 characters, stray bytes) is kept as it is.
std::string utf8ToLatin1(std::string_view s);

}  // namespace web::bytes
