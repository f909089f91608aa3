#include "lib/transfer/text_encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

#include "platform/runtime/text.h"

namespace transfer {

namespace {

// Windows-1252 bytes 80..9F as Unicode; 0 where the code page leaves the byte undefined.
constexpr char32_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t windows1252CodePoint(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kWindows1252High[c - 0x80];
  return c;
}

bool isLetter(char32_t cp) {
  if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;
  switch (cp) {
    case 0x160:
    case 0x161:
    case 0x152:
    case 0x153:
    case 0x17D:
    case 0x17E:
    case 0x178:
    case 0x192:
    case 0x131:
    case 0xAA:
    case 0xBA:
      return true;
    default:
      return false;
  }
}

bool isUpper(char32_t cp) {
  if (cp >= 0xC0 && cp <= 0xDE) return cp != 0xD7;
  return cp == 0x160 || cp == 0x152 || cp == 0x17D || cp == 0x178;
}

bool isPortuguese(char32_t cp) {
  static constexpr std::u32string_view kLetters = U"áàâãéêíóôõúüçÁÀÂÃÉÊÍÓÔÕÚÜÇ";
  return kLetters.find(cp) != std::u32string_view::npos;
}

// What weighing a byte of 80..FF adds, worked out once for both code pages: by the byte and
// by what stands on each side of it (no ASCII letter, a lower-case one, an upper-case one), so
// that weighing a byte takes two table reads.
enum NeighbourClass : unsigned char { kNoLetter = 0, kLower = 1, kUpper = 2 };

struct WeightTables {
  unsigned char neighbour[256];
  unsigned char w1252[128][9], w850[128][9];  // [byte - 80][left class * 3 + right class]
};

const WeightTables& weightTables() {
  static const WeightTables tables = [] {
    WeightTables t{};
    for (int b = 0; b < 256; ++b)
      t.neighbour[b] = b >= 'a' && b <= 'z' ? kLower : b >= 'A' && b <= 'Z' ? kUpper : kNoLetter;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const auto c = static_cast<unsigned char>(b);
      for (auto [cp, out] : {std::pair{windows1252CodePoint(c), t.w1252[b - 0x80]},
                             std::pair{rt::cp850CodePoint(c), t.w850[b - 0x80]}}) {
        if (!isLetter(cp)) continue;
        const int base = isPortuguese(cp) ? 2 : 1;
        const unsigned char sameCase = isUpper(cp) ? kUpper : kLower;
        // A letter whose case agrees with an ASCII letter beside it counts 1 more.
        for (int left = 0; left < 3; ++left)
          for (int right = 0; right < 3; ++right)
            out[left * 3 + right] =
                static_cast<unsigned char>(base + (left == sameCase || right == sameCase ? 1 : 0));
      }
    }
    return t;
  }();
  return tables;
}

// The end of the run of ASCII bytes that starts at `p`, eight bytes at a time.
const unsigned char* asciiRunEnd(const unsigned char* p, const unsigned char* end) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if ((word & kHighBits) != 0) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
  return p;
}

std::array<unsigned char, 0x10000> buildReverse() {
  std::array<unsigned char, 0x10000> table{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    char32_t cp = rt::cp850CodePoint(static_cast<unsigned char>(b));
    if (cp < 0x10000 && table[cp] == 0) table[cp] = static_cast<unsigned char>(b);
  }
  return table;
}

void appendCodePoint(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  if (cp == 0x2026) {
    out += "...";
    return;
  }
  if (cp == 0xFEFF) return;  // a byte-order mark met inside the text is no character
  unsigned char b = cp850Of(cp);
  out += static_cast<char>(b != 0 ? b : '?');
}

}  // namespace

unsigned char cp850Of(char32_t cp) {
  static const std::array<unsigned char, 0x10000> kReverse = buildReverse();
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  switch (cp) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2039:
    case 0x203A:
      return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
      return '"';
    case 0x2013:
    case 0x2014:
      return '-';
    default:
      break;
  }
  return cp < 0x10000 ? kReverse[cp] : 0;
}

unsigned char cp850OfWindows1252(unsigned char byte) {
  const unsigned char b = cp850Of(byte);  // 00..7F and A0..FF are their own code points
  return b != 0 || byte == 0 ? b : '?';
}

std::string_view encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ascii:
      return "ASCII";
    case TextEncoding::Utf8:
      return "UTF-8";
    case TextEncoding::Windows1252:
      return "Windows-1252";
    case TextEncoding::Cp850:
      return "850";
  }
  return "";
}

void EncodingDetector::weigh(unsigned char left, unsigned char c, unsigned char right, std::uint64_t& s1252,
                             std::uint64_t& s850) const {
  const WeightTables& t = weightTables();
  const int sides = t.neighbour[left] * 3 + t.neighbour[right];
  s1252 += t.w1252[c - 0x80][sides];
  s850 += t.w850[c - 0x80][sides];
}

void EncodingDetector::feed(std::string_view bytes) {
  std::size_t i = 0;
  if (!started_) {
    started_ = true;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      bom_ = true;
      i = 3;
    }
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
  const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
  while (p < end) {
    if (!utf8Valid_) {
      weighRest(p, end);
      return;
    }
    // With no UTF-8 sequence open and no high byte waiting for its right-hand neighbour, a run
    // of ASCII bytes changes nothing but the two last bytes.
    if ((pending_ == 0 || !utf8Valid_) && last_ < 0x80) {
      const unsigned char* run = asciiRunEnd(p, end);
      if (run != p) {
        before_ = run - p >= 2 ? run[-2] : last_;
        last_ = run[-1];
        p = run;
        continue;
      }
    }
    const unsigned char c = *p++;
    if (c >= 0x80) anyHigh_ = true;
    if ((c & 0xE0) == 0x80) c1_ = true;
    if (utf8Valid_) {
      if (pending_ > 0) {
        if ((c & 0xC0) != 0x80) {
          utf8Valid_ = false;
        } else {
          pendingCp_ = (pendingCp_ << 6) | (c & 0x3F);
          if (--pending_ == 0) {
            // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (pendingCp_ < kMin[pendingLen_] || (pendingCp_ >= 0xD800 && pendingCp_ <= 0xDFFF) ||
                pendingCp_ > 0x10FFFF)
              utf8Valid_ = false;
          }
        }
      } else if (c >= 0x80) {
        if ((c & 0xE0) == 0xC0)
          pendingLen_ = 2, pendingCp_ = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
          pendingLen_ = 3, pendingCp_ = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
          pendingLen_ = 4, pendingCp_ = c & 0x07;
        else
          utf8Valid_ = false;
        pending_ = pendingLen_ - 1;
      }
    }
    if (last_ >= 0x80) weigh(before_, last_, c, score1252_, score850_);
    before_ = last_;
    last_ = c;
  }
}

void EncodingDetector::weighRest(const unsigned char* p, const unsigned char* end) {
  if (p == end) return;
  const unsigned char* const start = p;
  if (last_ >= 0x80) weigh(before_, last_, *p, score1252_, score850_);
  const WeightTables& t = weightTables();
  std::uint64_t s1252 = score1252_, s850 = score850_;
  bool c1 = false;
  // The high byte at `q`, which is not the last of the piece.
  auto weighAt = [&](const unsigned char* q) {
    const unsigned char left = q == start ? last_ : q[-1];
    c1 = c1 || *q < 0xA0;
    const int sides = t.neighbour[left] * 3 + t.neighbour[q[1]];
    s1252 += t.w1252[*q - 0x80][sides];
    s850 += t.w850[*q - 0x80][sides];
  };
#if defined(__SSE2__)
  // Sixteen bytes at a time, the high ones found by their sign bits; the last byte of the
  // piece waits for its neighbour.
  for (; end - p > 16; p += 16) {
    auto high =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    for (; high != 0; high &= high - 1) weighAt(p + std::countr_zero(high));
  }
#endif
  for (;;) {
    p = asciiRunEnd(p, end);
    if (p == end || p + 1 == end) break;  // the last byte is weighed once its neighbour is read
    weighAt(p);
    ++p;
  }
  if (c1) c1_ = true;
  score1252_ = s1252;
  score850_ = s850;
  before_ = end - start >= 2 ? end[-2] : last_;
  last_ = end[-1];
  if ((last_ & 0xE0) == 0x80) c1_ = true;
}

void EncodingDetector::append(const EncodingDetector& later) {
  utf8Valid_ = utf8Valid_ && pending_ == 0 && later.utf8Valid_;
  anyHigh_ = anyHigh_ || later.anyHigh_;
  c1_ = c1_ || later.c1_;
  pending_ = later.pending_;
  pendingCp_ = later.pendingCp_;
  pendingLen_ = later.pendingLen_;
  before_ = later.before_;
  last_ = later.last_;
  score1252_ += later.score1252_;
  score850_ += later.score850_;
}

TextEncoding EncodingDetector::result() const {
  if (bom_) return TextEncoding::Utf8;
  if (!anyHigh_) return TextEncoding::Ascii;
  if (utf8Valid_ && pending_ == 0) return TextEncoding::Utf8;
  std::uint64_t s1252 = score1252_, s850 = score850_;
  if (last_ >= 0x80) weigh(before_, last_, ' ', s1252, s850);
  return s850 > s1252 ? TextEncoding::Cp850 : TextEncoding::Windows1252;
}

void Cp850Decoder::decode(std::string_view bytes, std::string& out) {
  if (atStart_ && encoding_ == TextEncoding::Utf8) {
    // The mark may come cut in pieces; keep the first bytes until three are known.
    partial_ += bytes;
    if (partial_.size() < 3 && std::string_view("\xEF\xBB\xBF").starts_with(partial_)) return;
    atStart_ = false;
    std::string first = std::move(partial_);
    partial_.clear();
    std::string_view view = first;
    if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    decode(view, out);
    return;
  }
  atStart_ = false;
  switch (encoding_) {
    case TextEncoding::Ascii:
    case TextEncoding::Cp850:
      out += bytes;
      return;
    case TextEncoding::Windows1252: {
      // Each byte's code page 850 form: up to three bytes (the ellipsis), none for the bytes
      // Windows-1252 leaves undefined.
      struct Form {
        char bytes[3];
        unsigned char length;
      };
      static const auto kDecoded = [] {
        std::array<Form, 256> t{};
        for (int b = 0; b < 256; ++b) {
          std::string form;
          const char32_t cp = windows1252CodePoint(static_cast<unsigned char>(b));
          if (cp != 0 || b == 0) appendCodePoint(cp, form);
          Form& f = t[static_cast<std::size_t>(b)];
          f.length = static_cast<unsigned char>(std::min<std::size_t>(form.size(), 3));
          std::memcpy(f.bytes, form.data(), f.length);
        }
        return t;
      }();
      // Room for a byte per byte first (nearly every form is one byte long) and a vector's
      // width to spare, grown by two for each other form (the ellipsis's three bytes, an
      // undefined byte's none); then the bytes written in place.
      const std::size_t start = out.size();
      out.resize(start + bytes.size() + 16);
      std::size_t to = start;
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
      const auto* end = p + bytes.size();
      // Bytes up to `stop`, each by its form.
      auto byByte = [&](const unsigned char* stop) {
        for (; p < stop; ++p) {
          const Form& f = kDecoded[*p];
          if (f.length == 1) {
            out[to++] = f.bytes[0];
            continue;
          }
          out.resize(out.size() + 2);  // the longest form, three bytes
          std::memcpy(out.data() + to, f.bytes, 3);
          to += f.length;
        }
      };
#if defined(__SSE2__)
      // Sixteen bytes at a time: stored whole, then each high byte replaced by its form; the
      // rare sixteen that hold a form of another length than one go byte by byte.
      while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + to), v);
        bool single = true;
        for (; high != 0 && single; high &= high - 1) {
          const int i = std::countr_zero(high);
          const Form& f = kDecoded[p[i]];
          single = f.length == 1;
          out[to + static_cast<std::size_t>(i)] = f.bytes[0];
        }
        if (!single) {
          byByte(p + 16);
          continue;
        }
        p += 16;
        to += 16;
      }
#endif
      while (p < end) {
        const unsigned char* run = asciiRunEnd(p, end);
        std::memcpy(out.data() + to, p, static_cast<std::size_t>(run - p));
        to += static_cast<std::size_t>(run - p);
        p = run;
        const unsigned char* high = p;
        while (high < end && *high >= 0x80) ++high;
        byByte(high);
      }
      out.resize(to);
      return;
    }
    case TextEncoding::Utf8:
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (need_ == 0) {  // a run of ASCII bytes goes in at once
          const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
          const unsigned char* run =
              asciiRunEnd(p, reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
          out.append(bytes.substr(i, static_cast<std::size_t>(run - p)));
          i += static_cast<std::size_t>(run - p);
          if (i == bytes.size()) break;
        }
        const char ch = bytes[i];
        const auto c = static_cast<unsigned char>(ch);
        if (need_ > 0) {
          if ((c & 0xC0) == 0x80) {
            cp_ = (cp_ << 6) | (c & 0x3F);
            if (--need_ == 0) appendCodePoint(cp_, out);
            continue;
          }
          need_ = 0;
          out += '?';  // a sequence cut short
        }
        if (c < 0x80)
          out += ch;
        else if ((c & 0xE0) == 0xC0)
          cp_ = c & 0x1F, need_ = 1;
        else if ((c & 0xF0) == 0xE0)
          cp_ = c & 0x0F, need_ = 2;
        else if ((c & 0xF8) == 0xF0)
          cp_ = c & 0x07, need_ = 3;
        else
          appendCodePoint(windows1252CodePoint(c), out);
      }
      return;
  }
}

}  // namespace transfer
