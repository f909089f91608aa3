/*
 * Stores CSV values in character fields and converts their accents, through a 256-byte table when
 * the mode allows one. Each entry point first maps the caller's mode with modeForDecodedText.
 * Mapped modes 0 to 4 keep lengths and take the table path; the others go through csvValue or
 * convertAccents.
 */
#include "lib/transfer/csv_values.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/text/accents.h"
#include "lib/transfer/csv_import.h"

namespace transfer {

// The table starts as the identity, so a byte no accent row names passes unchanged. Modes 1 and 2
// look rows up by their oem byte, 3 and 4 by ansi; mode 2 writes the ansi byte, 3 the oem byte,
// and 1 and 4 the plain one.
std::optional<std::array<unsigned char, 256>> byteTable(int mode) {
  if (mode < 1 || mode > 4) return std::nullopt;
  std::array<unsigned char, 256> table{};
  std::array<bool, 256> set{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
  for (const text::AccentRow& row : text::accentTable()) {
    const bool fromOem = mode == 1 || mode == 2;
    const unsigned char from = fromOem ? row.oem : row.ansi;
    const unsigned char to = mode == 2   ? row.ansi
                             : mode == 3 ? row.oem
                                         : static_cast<unsigned char>(row.plain);
    // A byte listed by several rows keeps the first row's target.
    if (set[from]) continue;
    set[from] = true;
    table[from] = to;
  }
  return table;
}

int modeForDecodedText(int mode) {
  switch (mode) {
    case 4:
    case 7:
      return 1;  // accents removed
    case 3:
    case 8:
      return 0;  // to code page 850: already there
    default:
      return mode;
  }
}

std::string convertDecoded(std::string_view value, int mode) {
  mode = modeForDecodedText(mode);
  static thread_local int cachedMode = -1;
  static thread_local std::optional<std::array<unsigned char, 256>> cached;
  // The table is rebuilt only when the mapped mode differs from the last one this thread used. A
  // mode without a table caches nullopt and falls through to convertAccents.
  if (mode != cachedMode) cachedMode = mode, cached = byteTable(mode);
  if (cached) {
    std::string out(value);
    for (char& c : out) c = static_cast<char>((*cached)[static_cast<unsigned char>(c)]);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  return text::convertAccents(value, mode);
}

void putStored(std::string_view field, int mode, const std::array<unsigned char, 256>* table, char* out,
               std::size_t width, std::string& scratch) {
  const int m = modeForDecodedText(mode);
  if (m >= 0 && m <= 4) return putKept(field.data(), field.size(), false, table, out, width);
  scratch = csvValue(field, mode);
  std::memcpy(out, scratch.data(), std::min(scratch.size(), width));
}

// The high bytes are found sixteen at a time by their sign bits where the processor has the
// vector compare, else eight at a time.
void convertHighBytes(char* bytes, std::size_t n, const std::array<unsigned char, 256>& table) {
  auto convert = [&](char& c) { c = static_cast<char>(table[static_cast<unsigned char>(c)]); };
  std::size_t i = 0;
#if defined(__SSE2__)
  // n - i cannot wrap because i never passes n. movemask sets one bit for each byte whose high bit
  // is set, and only those bytes are looked up.
  for (; n - i >= 16; i += 16) {
    auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))));
    for (; high != 0; high &= high - 1) convert(bytes[i + static_cast<std::size_t>(std::countr_zero(high))]);
  }
#endif
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  for (; n - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    // A word holding any high byte converts all eight, which relies on the table leaving ASCII
    // bytes unchanged.
    if ((word & kHighBits) == 0) continue;
    for (std::size_t j = i; j < i + 8; ++j) convert(bytes[j]);
  }
  for (; i < n; ++i) convert(bytes[i]);
}

std::size_t storedLength(std::string_view field, int mode) {
  const int m = modeForDecodedText(mode);
  if (m < 0 || m > 4) return csvValue(field, mode).size();
  // For example, "ab  " with its quotes (six bytes) leaves ab and two blanks, so the result is 2.
  if (field.size() >= 2 && (field.front() == '"' || field.front() == '\'') && field.back() == field.front())
    field = field.substr(1, field.size() - 2);
  const std::size_t last = field.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}


}  // namespace transfer
