/*
 * Builds bitmaps over a text, one bit per byte in 64-bit words, marking semicolons, double quotes,
 * bytes below 0x20 and quotes followed by another quote. count then counts the marks in any byte
 * range. classify reads the text in steps of 16 bytes with SSE2, or 8 bytes without it, and fills
 * one word per 64 bytes. It keeps its vectors between calls and grows them only when a longer text
 * comes.
 */
#include "lib/transfer/byte_marks.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transfer {

namespace {

// The marks of eight or sixteen bytes, the first byte in the lowest bit.
struct StepMarks {
  // One mask per kind of mark for a single step, with bit i for byte i.
  std::uint64_t semicolons, quotes, lows;
};

#if defined(__SSE2__)
constexpr std::size_t kStep = 16;
// Sixteen bytes compared at once (every x86-64 has the vector compare); a byte below 20 is one
// that the unsigned minimum with 1F leaves as it is.
inline StepMarks marksOf(const char* bytes) {
  // An unaligned load, so the text needs no particular alignment.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // movemask takes the top bit of each of the 16 compare results, so each field uses only its low
  // 16 bits.
  auto mask = [](__m128i m) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))); };
  return {mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(';'))), mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
          mask(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v))};
}
#else
constexpr std::size_t kStep = 8;
inline StepMarks marksOf(const char* bytes) {
  StepMarks m{0, 0, 0};
  // The portable path builds the same three masks one byte at a time.
  for (std::size_t i = 0; i < kStep; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    m.semicolons |= std::uint64_t{c == ';'} << i;
    m.quotes |= std::uint64_t{c == '"'} << i;
    m.lows |= std::uint64_t{c < 0x20} << i;
  }
  return m;
}
#endif

}  // namespace

void ByteMarks::classify(std::string_view text) {
  // One word per 64 bytes plus one for the tail, and one more zero word after that so the
  // doubled-quote pass can look one word ahead.
  const std::size_t words = text.size() / 64 + 1;
  if (semicolons_.size() < words + 1) {
    // All four vectors are resized together so they stay the same size; they never shrink.
    for (auto* v : {&semicolons_, &quotes_, &lows_, &doubled_}) v->resize(words + 1);
  }
  const std::size_t whole = text.size() / 64;
  for (std::size_t w = 0; w < whole; ++w) {
    std::uint64_t s = 0, q = 0, l = 0;
    // 64 / kStep steps fill a word: four steps of 16 bytes or eight of 8.
    for (std::size_t k = 0; k < 64 / kStep; ++k) {
      const StepMarks m = marksOf(text.data() + w * 64 + k * kStep);
      s |= m.semicolons << (k * kStep);
      q |= m.quotes << (k * kStep);
      l |= m.lows << (k * kStep);
    }
    semicolons_[w] = s, quotes_[w] = q, lows_[w] = l;
  }
  // The last bytes, copied beside zero bytes (which are marked as low and then cleared).
  char last[64] = {};
  const std::size_t rest = text.size() - whole * 64;
  // Copying into a zeroed 64-byte buffer keeps the step loads inside the buffer even when the text
  // ends in the middle of a step.
  std::memcpy(last, text.data() + whole * 64, rest);
  std::uint64_t s = 0, q = 0, l = 0;
  for (std::size_t k = 0; k * kStep < rest; ++k) {
    const StepMarks m = marksOf(last + k * kStep);
    s |= m.semicolons << (k * kStep);
    q |= m.quotes << (k * kStep);
    l |= m.lows << (k * kStep);
  }
  // kept has the low rest bits set, so rest 5 gives 0x1F; rest 0 is handled apart because a shift
  // by 64 is undefined.
  const std::uint64_t kept = rest == 0 ? 0 : ~std::uint64_t{0} >> (64 - rest);
  semicolons_[whole] = s & kept, quotes_[whole] = q & kept, lows_[whole] = l & kept;
  // The word after the tail is zero, so the look-ahead from the last word finds no quote.
  semicolons_[whole + 1] = quotes_[whole + 1] = lows_[whole + 1] = 0;
  std::uint64_t any = 0;
  for (std::size_t w = 0; w <= whole; ++w) {
    // Bit i is set when bytes i and i+1 are both quotes; the lowest quote bit of the next word
    // moves into bit 63, so a pair split across words is found. Three quotes in a row mark the
    // first two.
    doubled_[w] = quotes_[w] & (quotes_[w] >> 1 | quotes_[w + 1] << 63);
    any |= doubled_[w];
  }
  doubled_[whole + 1] = 0;
  anyDoubled_ = any != 0;
}

std::size_t ByteMarks::count(const std::uint64_t* bits, std::size_t from, std::size_t end) {
  // Empty or reversed ranges count nothing.
  if (from >= end) return 0;
  const std::size_t first = from / 64, last = (end - 1) / 64;
  std::size_t n = 0;
  for (std::size_t w = first; w <= last; ++w) {
    std::uint64_t word = bits[w];
    // In the first word the bits below from % 64 are cleared, and in the last word the bits at and
    // above end % 64, unless end falls on a word boundary. From 70 to 130 counts bits 6 to 63 of
    // word 1 and bits 0 and 1 of word 2.
    if (w == first) word &= ~std::uint64_t{0} << (from % 64);
    if (w == last && end % 64 != 0) word &= ~std::uint64_t{0} >> (64 - end % 64);
    n += static_cast<std::size_t>(std::popcount(word));
  }
  return n;
}

}  // namespace transfer
