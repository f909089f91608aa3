/*
 * Converts between single-byte text and UTF-8 so that bytes 0x80..0xFF survive a round trip. Each
 * high byte becomes a two-byte sequence, and the reverse turns such sequences back into one byte.
 */
#include "lib/web/byte_text.h"

namespace web::bytes {

std::string latin1ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // For example, byte 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9. Only the lead bytes
      // 0xC2 and 0xC3 can arise.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string utf8ToLatin1(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        // For example, 0xC3 0xA9 gives (3<<6)|0x29 = 0xE9. A lead byte with no continuation byte
        // after it falls through and is copied as it is.
        out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace web::bytes
