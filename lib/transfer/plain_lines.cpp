#include "lib/transfer/plain_lines.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transfer {

namespace {

// The blank bits are read eight bytes at a time as one little-endian word.
static_assert(std::endian::native == std::endian::little);

// Bits read in one load from any bit position: 64 less the seven a position can be into a byte.
constexpr std::size_t kWindowBits = 56;

std::uint64_t lowBits(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// The bits from position `at` on (at least kWindowBits of them).
std::uint64_t bitsFrom(const std::uint8_t* bits, std::size_t at) {
  std::uint64_t word;
  std::memcpy(&word, bits + (at >> 3), sizeof word);
  return word >> (at & 7);
}

// Where a value's text lies without the blanks around it: [begin, end), counted from the
// field's start; begin == end when it is all blanks.
struct TextRange {
  std::size_t begin = 0, end = 0;
};

// The text range of a field longer than one window.
TextRange wideTextRange(const std::uint8_t* bits, std::size_t offset, std::size_t length) {
  std::size_t begin = 0, end = 0;
  std::size_t from = 0;
  for (; from < length; from += kWindowBits) {
    const std::uint64_t text = bitsFrom(bits, offset + from) & lowBits(std::min(kWindowBits, length - from));
    if (text != 0) {
      begin = from + static_cast<std::size_t>(std::countr_zero(text));
      break;
    }
  }
  if (from >= length) return {};  // all blanks
  for (std::size_t to = length; to > begin;) {
    const std::size_t n = std::min(kWindowBits, to - begin);
    const std::uint64_t text = bitsFrom(bits, offset + to - n) & lowBits(n);
    if (text != 0) {
      end = to - n + static_cast<std::size_t>(64 - std::countl_zero(text));
      break;
    }
    to -= n;
  }
  return {begin, end};
}

}  // namespace

PlainLines::PlainLines(std::vector<PlainColumn> columns, std::size_t recordLength, std::string_view separator)
    : recordLength_(recordLength),
      separatorFirst_(separator.empty() ? '"' : separator[0]),
      textBits_((recordLength + kStepRoom) / 8 + 2 + sizeof(std::uint64_t), 0) {
  joints_.resize(columns.size() + 1);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const PlainColumn& c = columns[i];
    if (c.quoted) joints_[i + 1] += '"';
    if (!c.last) joints_[i + 1] += separator;
    if (c.quoted) joints_[i] += '"';
    longest_ += c.length;
  }
  joints_.back() += "\r\n";
  steps_.resize(joints_.size());
  for (std::size_t i = 0; i < joints_.size(); ++i) {
    const std::string& joint = joints_[i];
    longest_ += joint.size();
    shortJoints_ = shortJoints_ && joint.size() <= kStepRoom;
    Step& s = steps_[i];
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.joint, joint.data(), std::min(kStepRoom, joint.size()));
    s.jointSize = static_cast<std::uint32_t>(joint.size());
    if (i == columns.size()) continue;
    s.offset = columns[i].offset;
    s.length = columns[i].length;
    s.bitsByte = s.offset / 8;
    s.bitsShift = s.offset % 8;
    s.wide = s.length > kWindowBits;
    s.lengthBits = lowBits(std::min<std::size_t>(s.length, kWindowBits));
  }
}

char* PlainLines::line(const char* record, char* to) {
  // Kept in locals: the bytes written through `to` could be anything of this object's to the
  // compiler, which would read each member again after every store.
  const std::size_t length = recordLength_;
  std::uint8_t* const bits = textBits_.data();
  unsigned odd = 0;
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' '), quotes = _mm_set1_epi8('"'), firsts = _mm_set1_epi8(separatorFirst_);
  __m128i found = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + i));
    const auto text = static_cast<std::uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks)));
    std::memcpy(bits + i / 8, &text, sizeof text);
    found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, firsts)));
  }
  odd = static_cast<unsigned>(_mm_movemask_epi8(found));
  if (i < length) {  // the last bytes, without the next record's
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + i));
    const auto text = static_cast<std::uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks)));
    std::memcpy(bits + i / 8, &text, sizeof text);
    odd |= static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, firsts)))) &
           ((1u << (length - i)) - 1);
  }
#else
  for (std::size_t i = 0; i < length; i += 8) {
    std::uint8_t text = 0;
    for (std::size_t k = 0; k < 8 && i + k < length; ++k) {
      const char c = record[i + k];
      if (c != ' ') text |= static_cast<std::uint8_t>(1u << k);
      if (c == '"' || c == separatorFirst_) odd = 1;
    }
    bits[i / 8] = text;
  }
#endif
  if (odd != 0) return nullptr;
  return shortJoints_ ? write<true>(record, to) : write<false>(record, to);
}

template <bool kShortJoints>
char* PlainLines::write(const char* record, char* to) const {
  const std::uint8_t* const bits = textBits_.data();
  const Step* step = steps_.data();
  const Step* const end = step + steps_.size() - 1;
  auto join = [&](const Step& s) {
    if constexpr (kShortJoints) {
      std::memcpy(to, s.joint, kStepRoom);  // one sixteen-byte copy; kStepRoom of room past the line
      to += s.jointSize;
    } else {
      const std::string& joint = joints_[static_cast<std::size_t>(&s - steps_.data())];
      std::memcpy(to, joint.data(), joint.size());
      to += joint.size();
    }
  };
  for (; step != end; ++step) {
    const Step& s = *step;
    join(s);
    std::size_t first, last;  // of the value's text: [first, last)
    if (!s.wide) {
      std::uint64_t word;
      std::memcpy(&word, bits + s.bitsByte, sizeof word);
      const std::uint64_t text = (word >> s.bitsShift) & s.lengthBits;
      if (text == 0) continue;
      first = static_cast<std::size_t>(std::countr_zero(text));
      last = static_cast<std::size_t>(64 - std::countl_zero(text));
    } else {
      const TextRange range = wideTextRange(bits, s.offset, s.length);
      first = range.begin;
      last = range.end;
    }
    const char* text = record + s.offset;
#if defined(__SSE2__)
    for (std::size_t k = first; k < last; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (k - first)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k)));
#else
    std::memcpy(to, text + first, last - first);
#endif
    to += last - first;
  }
  join(*end);
  return to;
}

}  // namespace transfer
