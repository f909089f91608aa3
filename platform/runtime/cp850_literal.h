// Compile-time conversion of UTF-8 source literals to code page 850 bytes.
//
// The system's texts are code page 850 on screen and in files, byte for byte. Writing them
// as "\xC6" escapes would make every message unreadable, so sources keep the readable UTF-8
// text and `"Alteração"_cp850` turns it into the code page 850 bytes at compile time.
// A character that code page 850 cannot hold fails the build.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

namespace cp850_detail {

// Code page 850 bytes 0x80..0xFF as Unicode code points.
inline constexpr char32_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

constexpr int byteFor(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i)
    if (kHighHalf[i] == cp) return 0x80 + i;
  return -1;
}

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

// Decodes the UTF-8 literal; returns the count of code page 850 bytes, or -1 when a
// character has no code page 850 form.
template <std::size_t N>
constexpr int convert(const Utf8Literal<N>& in, char* out) {
  std::size_t i = 0;
  int n = 0;
  while (i + 1 < N) {
    auto c = static_cast<unsigned char>(in.bytes[i]);
    char32_t cp;
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(in.bytes[i + 1]) & 0x3F);
      i += 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(in.bytes[i + 1]) & 0x3F) << 6) |
           (static_cast<unsigned char>(in.bytes[i + 2]) & 0x3F);
      i += 3;
    } else {
      return -1;
    }
    int b = byteFor(cp);
    if (b < 0) return -1;
    if (out) out[n] = static_cast<char>(b);
    ++n;
  }
  return n;
}

template <std::size_t Len>
struct Cp850Bytes {
  std::array<char, Len + 1> data{};
  constexpr operator std::string_view() const { return {data.data(), Len}; }
  operator std::string() const { return std::string(data.data(), Len); }
  std::string str() const { return std::string(data.data(), Len); }
  constexpr std::size_t size() const { return Len; }
};

}  // namespace cp850_detail

template <cp850_detail::Utf8Literal S>
consteval auto operator""_cp850() {
  constexpr int n = cp850_detail::convert(S, nullptr);
  static_assert(n >= 0, "text has a character that code page 850 cannot hold");
  cp850_detail::Cp850Bytes<static_cast<std::size_t>(n)> out{};
  cp850_detail::convert(S, out.data.data());
  return out;
}

}  // namespace rt

// Usable everywhere without a using-directive: "Alteração"_cp850.
using rt::operator""_cp850;
