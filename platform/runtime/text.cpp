/*
 * Implements the code page 850 text helpers. Case mapping reads byte tables built once from the
 * ASCII letters and the code page 850 case pairs. Trim, pad and replace work on bytes,
 * `compareText` follows the = operator's rules, and `memoLines` word-wraps memo text. UTF-8
 * conversion goes through the code-point table and reverse lookup in `cp850_detail`. Several
 * helpers build on others: `upper` and `lower` map byte by byte, `compareText` uses `rtrim`,
 * `memoLines` pads with `padRight`, and `cp850ToUtf8` uses `cp850CodePoint`.
 */
#include "platform/runtime/text.h"

#include <algorithm>

#include "platform/runtime/cp850_literal.h"

namespace rt {

namespace {

// Case pairs of code page 850 (lower byte, upper byte).
constexpr unsigned char kCasePairs[][2] = {
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x83, 0xB6},  // â Â
    {0x84, 0x8E},  // ä Ä
    {0x85, 0xB7},  // à À
    {0x86, 0x8F},  // å Å
    {0x88, 0xD2},  // ê Ê
    {0x89, 0xD3},  // ë Ë
    {0x8A, 0xD4},  // è È
    {0x8B, 0xD8},  // ï Ï
    {0x8C, 0xD7},  // î Î
    {0x8D, 0xDE},  // ì Ì
    {0x91, 0x92},  // æ Æ
    {0x93, 0xE2},  // ô Ô
    {0x94, 0x99},  // ö Ö
    {0x95, 0xE3},  // ò Ò
    {0x96, 0xEA},  // û Û
    {0x97, 0xEB},  // ù Ù
    {0x9B, 0x9D},  // ø Ø
    {0xA0, 0xB5},  // á Á
    {0xA1, 0xD6},  // í Í
    {0xA2, 0xE0},  // ó Ó
    {0xA3, 0xE9},  // ú Ú
    {0xA4, 0xA5},  // ñ Ñ
    {0xC6, 0xC7},  // ã Ã
    {0xE4, 0xE5},  // õ Õ
    {0xEC, 0xED},  // ý Ý
    {0xD0, 0xD1},  // ð Ð
    {0xE7, 0xE8},  // þ Þ
};

// Three 256-entry tables indexed by the unsigned byte. Every byte starts mapped to itself, so a
// byte with no case pair is left unchanged by both mappings.
struct CaseTables {
  unsigned char up[256];
  unsigned char down[256];
  bool alpha[256];
  CaseTables() {
    for (int i = 0; i < 256; ++i) {
      up[i] = down[i] = static_cast<unsigned char>(i);
      alpha[i] = (i >= 'A' && i <= 'Z') || (i >= 'a' && i <= 'z');
    }
    // ASCII letters are 32 apart: 'a' (97) maps up to 'A' (65), and 'A' maps back down to 'a'.
    for (int i = 'a'; i <= 'z'; ++i) {
      up[i] = static_cast<unsigned char>(i - 32);
      down[i - 32] = static_cast<unsigned char>(i);
    }
    // Each pair writes both directions and marks both bytes as letters. A byte not listed keeps
    // its identity mapping.
    for (const auto& p : kCasePairs) {
      up[p[0]] = p[1];
      down[p[1]] = p[0];
      alpha[p[0]] = alpha[p[1]] = true;
    }
    // ß counts as a letter but has no upper-case byte here, so `upperChar` leaves it as is.
    alpha[0xE1] = true;  // ß
  }
};

// Built on first use and shared by every case and letter query afterwards.
const CaseTables& tables() {
  static const CaseTables t;
  return t;
}

// Only the space counts for `rtrim` and `ltrim`, so a trailing tab survives "ab\t"; `alltrim` uses
// its own wider test.
bool isBlank(char c) { return c == ' '; }

}  // namespace

char upperChar(char c) { return static_cast<char>(tables().up[static_cast<unsigned char>(c)]); }
char lowerChar(char c) { return static_cast<char>(tables().down[static_cast<unsigned char>(c)]); }
bool isAlphaChar(char c) { return tables().alpha[static_cast<unsigned char>(c)]; }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperChar(c);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerChar(c);
  return out;
}

// Walks back from the end while the last byte is a space: "  ab  " gives "  ab", keeping leading
// blanks.
std::string rtrim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && isBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string ltrim(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

// Besides spaces this also strips tab, CR and LF, from both ends: "\t ab \r\n" gives "ab".
std::string alltrim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string padRight(std::string_view s, std::size_t width, char fill) {
  if (s.size() >= width) return std::string(s.substr(0, width));
  return std::string(s) + std::string(width - s.size(), fill);
}

std::string padLeft(std::string_view s, std::size_t width, char fill) {
  if (s.size() >= width) return std::string(s.substr(0, width));
  return std::string(width - s.size(), fill) + std::string(s);
}

// The odd leftover blank goes to the right: "ab" at width 5 has 3 to share, 1 left and 2 right,
// giving " ab  ".
std::string padCentre(std::string_view s, std::size_t width, char fill) {
  if (s.size() >= width) return std::string(s.substr(0, width));
  std::size_t left = (width - s.size()) / 2;
  return std::string(left, fill) + std::string(s) + std::string(width - s.size() - left, fill);
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position without advancing `i`, so the text is returned
  // unchanged instead.
  if (from.empty()) return std::string(s);
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // Matches are taken left to right without overlap: replacing "aa" in "aaa" replaces the first
    // two bytes and copies the last. Near the end, `compare` sees only the remaining bytes, so a
    // partial match fails.
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

// With `exact`, both sides lose trailing blanks before a full comparison, so "AB" equals "AB  ".
// Without it, only the first right.size() bytes of the left side count, so "ABC" = "AB" is 0 and
// an empty right side matches anything.
int compareText(std::string_view left, std::string_view right, bool exact) {
  if (exact) {
    // Exact comparison ignores trailing blanks of both sides, as == of the original does not,
    // but "=" with SET EXACT ON does.
    std::string l = rtrim(left), r = rtrim(right);
    int c = std::string_view(l).compare(r);
    // Squashes `compare`'s arbitrary sign into -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  std::size_t n = right.size();
  if (n == 0) return 0;
  std::string_view l = left.substr(0, std::min(left.size(), n));
  for (std::size_t i = 0; i < n; ++i) {
    // A left side shorter than the right sorts first: "AB" against "AB  " is -1, since the right
    // side's blanks still have to be matched.
    if (i >= l.size()) return -1;
    // Comparing unsigned bytes puts every code page 850 byte from 0x80 up after the ASCII range,
    // so É (0x90) sorts after Z.
    auto a = static_cast<unsigned char>(l[i]), b = static_cast<unsigned char>(right[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

std::vector<std::string> memoLines(std::string_view text, int width, int tabSize, bool padToWidth) {
  std::vector<std::string> lines;
  // A width or tab size of 0 or less is treated as 1, so the wrap below always makes progress.
  if (width <= 0) width = 1;
  if (tabSize <= 0) tabSize = 1;
  const auto w = static_cast<std::size_t>(width);
  std::string line;
  auto emit = [&](std::string l) {
    lines.push_back(padToWidth ? padRight(l, w) : std::move(l));
  };
  std::size_t i = 0;
  // Keeps a line break at the very end from adding an empty last line: "abc\r\n" gives one line,
  // and empty text gives none.
  bool pendingLine = false;  // text seen since the last emitted line
  while (i < text.size()) {
    char c = text[i];
    // CR LF is one hard break and consumes both bytes. A lone CR is neither this nor LF, so it is
    // kept as text.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      emit(line);
      line.clear();
      i += 2;
      pendingLine = false;
      continue;
    }
    if (c == '\n') {
      emit(line);
      line.clear();
      ++i;
      pendingLine = false;
      continue;
    }
    // Byte 141 counts only when an LF follows it. Skipping the 141 here and the LF at the common
    // `++i` below turns "abc\x8D\ndef" into "abc def".
    if (static_cast<unsigned char>(c) == 141 && i + 1 < text.size() && text[i + 1] == '\n') {
      // A soft break is only a wrap hint left by an editor: it joins as a blank.
      c = ' ';
      ++i;
    }
    if (c == '\t') {
      // Pads to the next multiple of `tabSize`: at column 1 with size 4 the tab fills to 4, so
      // "a\tb" becomes "a   b". The padding stops at the width, so a tab never pushes the line
      // more than one past it.
      std::size_t next = (line.size() / static_cast<std::size_t>(tabSize) + 1) * static_cast<std::size_t>(tabSize);
      while (line.size() < next && line.size() < w) line += ' ';
    } else {
      line += c;
    }
    pendingLine = true;
    ++i;
    // At most one character is added per step, so the line is at most w + 1 long here. For "O rato
    // roeu" at width 10, the blank at 6 is found; "O rato " is emitted and "roeu" carries over.
    if (line.size() > w) {
      // Break after the last blank that fits; a word longer than the line is cut.
      std::size_t cut = line.rfind(' ', w);
      std::string rest;
      // A blank only at position 0, or no blank at all, means no word boundary fits, so the line
      // is cut hard at w: "abcdef" at width 5 leaves "f" for the next line.
      if (cut != std::string::npos && cut > 0) {
        rest = line.substr(cut + 1);
        // When the blank sits exactly at w it is the overflowing character, and min drops it
        // instead of keeping it.
        line.erase(std::min(cut + 1, w));
      } else {
        rest = line.substr(w);
        line.erase(w);
      }
      emit(line);
      line = rest;
    }
  }
  if (pendingLine || !line.empty()) emit(line);
  return lines;
}

// Bytes below 0x80 are ASCII and map to themselves; only the upper half needs the table.
char32_t cp850CodePoint(unsigned char c) {
  if (c < 0x80) return c;
  return cp850_detail::kHighHalf[c - 0x80];
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Lead bytes C0, C1 and F5 to FF never start a valid sequence; for E0, ED, F0 and F4 the
    // second byte's range is narrowed. "\xE0\x80\xAF" fails because 0x80 is below 0xA0.
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) len = 3, hi = 0x9F;  // no surrogates
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else return false;
    // Checks the length before any continuation byte is read, so "a\xE2\x82" returns false instead
    // of reading past the end.
    if (n - i < len) return false;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

std::string cp850ToUtf8(std::string_view s) {
  std::string out;
  // Accented and line-drawing bytes grow to two or three bytes, so a quarter extra is reserved up
  // front.
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    char32_t cp = cp850CodePoint(static_cast<unsigned char>(ch));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three-byte form: 0xC4 maps to U+2500 and is written as E2 94 80.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Decodes leniently, by lead-byte pattern only. A malformed lead or continuation byte is copied
// through unchanged and just one byte is skipped, so "a\xFF" "b" comes back as it was.
std::string utf8ToCp850(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    std::size_t len = 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    }
    // A sequence cut off by the end of the text is invalid, so a lone "\xC3" is kept as that byte.
    bool valid = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int b = cp850_detail::byteFor(cp);
    // A code point with no code page 850 byte, such as the euro sign, becomes '?'.
    out += b < 0 ? '?' : static_cast<char>(b);
    i += len;
  }
  return out;
}

}  // namespace rt
