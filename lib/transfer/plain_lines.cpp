#include "lib/transfer/plain_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transfer {

namespace {

// Where a value's text lies without the blanks around it: [begin, end), counted from the
// field's start; begin == end when it is all blanks.
struct TextRange {
  std::size_t begin = 0, end = 0;
};

#if defined(__SSE2__)
// Bit i set when byte i of the sixteen at `bytes` is not a blank.
unsigned textBits(const char* bytes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xFFFF;
}

// What one look at sixteen bytes tells: bit i of `text` set when byte i is not a blank, of
// `odd` when it is a double quote or `first`.
struct Look {
  unsigned text, odd;
};
Look look(const char* bytes, __m128i first) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return {~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xFFFF,
          static_cast<unsigned>(_mm_movemask_epi8(
              _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, first))))};
}

// Whether the `length` bytes at `text` hold a double quote or `first`.
bool holdsOdd(const char* text, std::size_t length, __m128i first) {
  for (std::size_t i = 0; i < length; i += 16) {
    unsigned odd = look(text + i, first).odd;
    if (length - i < 16) odd &= (1u << (length - i)) - 1;
    if (odd != 0) return true;
  }
  return false;
}

void copy16(const char* from, char* to) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

// The text range of a field longer than two looks: from the right sixteen bytes at a time
// (a wide field mostly holds blanks there), then from the left.
TextRange wideTextRange(const char* text, std::size_t length) {
  std::size_t end = length;
  while (end > 0) {
    const std::size_t from = end >= 16 ? end - 16 : 0;
    const unsigned bits = textBits(text + from) & ((1u << (end - from)) - 1);
    if (bits != 0) {
      end = from + static_cast<std::size_t>(32 - std::countl_zero(bits));
      break;
    }
    end = from;
  }
  if (end == 0) return {};
  std::size_t begin = 0;
  for (;; begin += 16) {
    const unsigned bits = textBits(text + begin);  // stops at the last text byte at the latest
    if (bits != 0) return {begin + static_cast<std::size_t>(std::countr_zero(bits)), end};
  }
}
#else
TextRange wideTextRange(const char* text, std::size_t length) {
  std::size_t end = length;
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && text[begin] == ' ') ++begin;
  return {begin, end};
}
#endif

}  // namespace

PlainLines::PlainLines(std::vector<PlainColumn> columns, std::size_t recordLength, std::string_view separator)
    : recordLength_(recordLength), separatorFirst_(separator.empty() ? '"' : separator[0]) {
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
    for (std::size_t k = joint.size(); k < kStepRoom; ++k) s.jointAfter[k] = '\xFF';
    s.jointSize = static_cast<std::uint32_t>(joint.size());
    if (i == columns.size()) continue;
    s.offset = columns[i].offset;
    s.length = columns[i].length;
    s.looks = s.length <= 16 ? 1 : s.length <= 32 ? 2 : 0;
    s.lengthBits = s.length >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << s.length) - 1;
  }
}

char* PlainLines::line(const char* record, char* to) {
  return shortJoints_ ? write<true>(record, to) : write<false>(record, to);
}

template <bool kShortJoints>
char* PlainLines::write(const char* record, char* to) const {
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
#if defined(__SSE2__)
  const __m128i firsts = _mm_set1_epi8(separatorFirst_);
  unsigned odd = 0;  // the double quotes and separator characters seen in the fields
#endif
  for (; step != end; ++step) {
    const Step& s = *step;
    const char* text = record + s.offset;
#if defined(__SSE2__)
    // Every look and copy stays within the field's bytes and the kStepRoom past the record.
    if (s.looks != 0) {
      Look seen = look(text, firsts);
      if (s.looks == 2) {
        const Look more = look(text + 16, firsts);
        seen.text |= more.text << 16;
        seen.odd |= more.odd << 16;
      }
      odd |= seen.odd & s.lengthBits;
      const unsigned bits = seen.text & s.lengthBits;
      const auto from = bits == 0 ? 0u : static_cast<unsigned>(std::countr_zero(bits));
      const auto size = static_cast<unsigned>(std::bit_width(bits)) - from;
      if constexpr (kShortJoints) {
        // The joint and the text's first bytes in one store: the sixteen bytes read from the
        // joint's length before the text, with the joint in place of those first bytes.
        const std::size_t k = s.jointSize;
        const char* from16 = text + from - k;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from16));
        const __m128i after = _mm_load_si128(reinterpret_cast<const __m128i*>(s.jointAfter));
        const __m128i joint = _mm_load_si128(reinterpret_cast<const __m128i*>(s.joint));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(_mm_and_si128(v, after), joint));
        for (std::size_t b = 16; b < k + size; b += 16) copy16(from16 + b, to + b);
        to += k + size;
      } else {
        join(s);
        copy16(text + from, to);
        if (size > 16) copy16(text + from + 16, to + 16);
        to += size;
      }
      continue;
    }
    join(s);
    if (holdsOdd(text, s.length, firsts)) return nullptr;
    const TextRange range = wideTextRange(text, s.length);
    for (std::size_t k = range.begin; k < range.end; k += 16) copy16(text + k, to + (k - range.begin));
#else
    if (std::memchr(text, '"', s.length) != nullptr ||
        std::memchr(text, separatorFirst_, s.length) != nullptr)
      return nullptr;
    const TextRange range = wideTextRange(text, s.length);
    std::memcpy(to, text + range.begin, range.end - range.begin);
#endif
    to += range.end - range.begin;
  }
#if defined(__SSE2__)
  if (odd != 0) return nullptr;
#endif
  join(*end);
  return to;
}

}  // namespace transfer
