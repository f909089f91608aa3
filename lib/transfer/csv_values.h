// A value of a CSV line as the import stores it in a character field: its enclosing quotes
// removed, its accents converted in the caller's mode, its trailing blanks removed, cut to the
// field's width. The short helpers are here to be inlined into the loops that size columns and
// build records.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace transfer {

// The one-byte accent conversions as a byte table (the first row of a source byte wins, as
// TROCAACENTO takes it); none for the modes whose targets are longer than a byte.
std::optional<std::array<unsigned char, 256>> byteTable(int mode);

// The mode that does to decoded (code page 850) text what the caller's mode does to text in
// its source form.
int modeForDecodedText(int mode);

// Whether the mode's conversion keeps every value's length (a byte table, or none).
inline bool keepsLengths(int mode) {
  const int m = modeForDecodedText(mode);
  return m >= 0 && m <= 4;
}

// The value's accents converted in the mode, trailing blanks removed.
std::string convertDecoded(std::string_view value, int mode);

// Copies n bytes; the short values of most fields in two overlapping moves of a word (or half
// a word) rather than through a call.
[[gnu::always_inline]] inline void copyBytes(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The bytes of a value that a mode keeping lengths stores: enclosing double or single quotes
// removed, then trailing blanks (`blanks`: the value's ";" stand for blanks). Returns how many;
// `bytes` moves past an opening quote.
[[gnu::always_inline]] inline std::size_t keptBytes(const char*& bytes, std::size_t n, bool blanks) {
  if (n >= 2 && (bytes[0] == '"' || bytes[0] == '\'') && bytes[n - 1] == bytes[0]) ++bytes, n -= 2;
  while (n > 0 && (bytes[n - 1] == ' ' || (blanks && bytes[n - 1] == ';'))) --n;
  return n;
}

// putStored (below) for a mode that keeps lengths, the value given as splitCsvValues gives it.
[[gnu::always_inline]] inline void putKept(const char* bytes, std::size_t n, bool blanks, const std::array<unsigned char, 256>* table,
                    char* out, std::size_t width) {
  n = std::min(keptBytes(bytes, n, blanks), width);
  copyBytes(out, bytes, n);
  if (blanks)
    for (std::size_t i = 0; i < n; ++i)
      if (out[i] == ';') out[i] = ' ';
  if (table == nullptr) return;
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<char>((*table)[static_cast<unsigned char>(out[i])]);
}

// Writes the stored form of a value (csvValue's, trailing blanks removed before the accents
// are converted) into its field of a record being built, which holds blanks: cut to the
// field's width, as a field store cuts it. `table` is the mode's byte table for the modes that
// keep lengths, applied here when given; `scratch` serves the others, whose conversions may
// change lengths.
void putStored(std::string_view field, int mode, const std::array<unsigned char, 256>* table, char* out,
               std::size_t width, std::string& scratch);

// Converts the high bytes of records through a table that leaves ASCII bytes as they are (and
// so the blanks and deletion flags): a block of records converted at once is converted as
// its values would be one by one.
void convertHighBytes(char* bytes, std::size_t n, const std::array<unsigned char, 256>& table);

// The length csvValue gives, without making the value when the mode keeps lengths.
std::size_t storedLength(std::string_view field, int mode);

}  // namespace transfer
