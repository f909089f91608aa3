// Text functions: CHR ASC LEN UPPER LOWER TRIM RTRIM LTRIM ALLTRIM SUBSTR LEFT RIGHT AT RAT
// STRTRAN STUFF SPACE REPLICATE PADL PADR PADC ISDIGIT ISALPHA ISUPPER ISLOWER.
#include <cmath>

#include "platform/expr/builtins.h"
#include "platform/expr/expr.h"
#include "platform/expr/raise.h"
#include "platform/runtime/date.h"
#include "platform/runtime/text.h"

namespace expr {

namespace {

using rt::Value;

// A count or position argument as a whole number, clamped so no arithmetic on it overflows.
long long whole(const Value& v) {
  long long n = v.asInt();
  constexpr long long kLimit = 1LL << 40;
  return n > kLimit ? kLimit : n < -kLimit ? -kLimit : n;
}

// Turns a count that may be negative into a length between 0 and size, so the substr calls that
// use it never get a start or a length past the end. For example, -1 gives 0, and 9 against 'abc'
// gives 3.
std::size_t clampToSize(long long n, std::size_t size) {
  if (n <= 0) return 0;
  return static_cast<std::size_t>(n) > size ? size : static_cast<std::size_t>(n);
}

// Final size check for results built in one step. A text longer than kMaxTextSize is replaced by
// the string-overflow error.
Value fitting(std::string s, const char* operation) {
  if (s.size() > kMaxTextSize) return raiseStringOverflow(operation);
  return Value(std::move(s));
}

// Only the low eight bits count: CHR(321) is 'A', and CHR(-1) gives byte 255.
Value chrFn(std::span<Value> a) { return Value(std::string(1, static_cast<char>(whole(a[0]) & 0xFF))); }
Value ascFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  // The byte is read as unsigned, so bytes above 127 give 128 to 255 and not negative numbers. An
  // empty text gives 0.
  return Value(s.empty() ? 0 : static_cast<int>(static_cast<unsigned char>(s[0])));
}
Value lenFn(std::span<Value> a) {
  if (a[0].isText()) return Value(static_cast<unsigned long>(a[0].text().size()));
  if (a[0].isArray()) return Value(static_cast<unsigned long>(a[0].arr().size()));
  // The signature admits three kinds, and after text and list the remaining one is read through
  // hsh().
  return Value(static_cast<unsigned long>(a[0].hsh().size()));
}
Value upperFn(std::span<Value> a) { return Value(rt::upper(a[0].text())); }
Value lowerFn(std::span<Value> a) { return Value(rt::lower(a[0].text())); }
Value rtrimFn(std::span<Value> a) { return Value(rt::rtrim(a[0].text())); }
Value ltrimFn(std::span<Value> a) { return Value(rt::ltrim(a[0].text())); }
Value alltrimFn(std::span<Value> a) { return Value(rt::alltrim(a[0].text())); }

// SUBSTR(text, start, count): start 1-based, 0 taken as 1, negative counted from the end.
Value substrFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  long long size = static_cast<long long>(s.size());
  long long start = whole(a[1]);
  // A negative start counts from the end. In 'abcdef' (size 6), start -2 becomes 6 - 2 + 1 = 5. A
  // start still below 1 after that, such as -10, becomes 1.
  if (start < 0) start = size + start + 1;
  if (start < 1) start = 1;
  // A start past the end gives an empty text, as SUBSTR('abc', 5) does.
  if (start > size) return Value("");
  long long count = given(a, 2) ? whole(a[2]) : size;
  if (count <= 0) return Value("");
  // The count is cut to what remains from the start, so SUBSTR('abc', 2, 100) is 'bc'.
  count = std::min(count, size - start + 1);
  return Value(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}
Value leftFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  return Value(s.substr(0, clampToSize(whole(a[1]), s.size())));
}
Value rightFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  std::size_t n = clampToSize(whole(a[1]), s.size());
  // n is never more than the size, so the subtraction cannot wrap around.
  return Value(s.substr(s.size() - n));
}

// AT(needle, text): 1-based position of the first occurrence; 0 when absent or needle empty.
Value atFn(std::span<Value> a) {
  const std::string& needle = a[0].text();
  const std::string& hay = a[1].text();
  if (needle.empty()) return Value(0);
  std::size_t p = hay.find(needle);
  return Value(p == std::string::npos ? 0UL : static_cast<unsigned long>(p + 1));
}
// rfind finds the last occurrence, so RAT('b', 'abcb') is 4. An empty needle is excluded first and
// gives 0.
Value ratFn(std::span<Value> a) {
  const std::string& needle = a[0].text();
  const std::string& hay = a[1].text();
  if (needle.empty()) return Value(0);
  std::size_t p = hay.rfind(needle);
  return Value(p == std::string::npos ? 0UL : static_cast<unsigned long>(p + 1));
}

// STRTRAN(text, search, replace = "", start = 1, count = all): start counts occurrences.
Value strtranFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  const std::string& from = a[1].text();
  std::string to = given(a, 2) ? a[2].text() : std::string();
  long long first = given(a, 3) ? whole(a[3]) : 1;
  long long count = given(a, 4) ? whole(a[4]) : -1;
  // An empty search text would match everywhere, so the text comes back as it is. So does a given
  // count of zero or less. An omitted count stays -1, which means no limit.
  if (from.empty() || (given(a, 4) && count <= 0)) return Value(s);
  if (first < 1) first = 1;
  std::string out;
  std::size_t pos = 0;
  long long seen = 0;
  long long done = 0;
  for (;;) {
    std::size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    ++seen;
    out.append(s, pos, hit - pos);
    // Occurrences before the start-th are copied back unchanged. STRTRAN('a.b.c.d', '.', '-', 2)
    // keeps the first dot and replaces the rest, giving 'a.b-c-d'.
    if (seen >= first && (count < 0 || done < count)) {
      out += to;
      ++done;
    } else {
      out += from;
    }
    // The search resumes after the match, so matches never overlap and the inserted text is never
    // searched.
    pos = hit + from.size();
    // Checked inside the loop so that a long replacement repeated many times fails before the
    // output grows any further.
    if (out.size() > kMaxTextSize) return raiseStringOverflow("STRTRAN");
  }
  out.append(s, pos, std::string::npos);
  return fitting(std::move(out), "STRTRAN");
}

// STUFF(text, start, delete, insert)
Value stuffFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  long long start = whole(a[1]);
  if (start < 1) start = 1;
  // at is the 0-based insertion point, held within the text, and del cannot reach past the end.
  // STUFF('abcdef', 2, 3, 'XY') keeps 'a', drops 'bcd', inserts 'XY' and keeps 'ef'.
  std::size_t at = clampToSize(start - 1, s.size());
  std::size_t del = clampToSize(whole(a[2]), s.size() - at);
  std::string out = s.substr(0, at) + a[3].text() + s.substr(at + del);
  return fitting(std::move(out), "STUFF");
}

Value spaceFn(std::span<Value> a) {
  long long n = whole(a[0]);
  if (n <= 0) return Value("");
  if (static_cast<unsigned long long>(n) > kMaxTextSize) return raiseStringOverflow("SPACE");
  return Value(std::string(static_cast<std::size_t>(n), ' '));
}
Value replicateFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  long long n = whole(a[1]);
  if (n <= 0 || s.empty()) return Value("");
  // The count is compared against the limit divided by the text's size, so the product of size and
  // count is never formed when it would overflow. With 'ab', the count may be at most half the
  // limit.
  if (static_cast<unsigned long long>(n) > kMaxTextSize / s.size()) return raiseStringOverflow("REPLICATE");
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (long long i = 0; i < n; ++i) out += s;
  return Value(std::move(out));
}

// The text a PAD function lays out: texts as they are; numbers, dates and logicals as shown.
std::string padSource(const Value& v) {
  if (v.isText()) return v.text();
  // Numbers are trimmed of their default padding, so PADR(12, 4) is '12  '.
  if (v.isNumber()) return rt::alltrim(rt::defaultNumberText(v.num()));
  if (v.isDate()) return rt::dateToText(v.date());
  if (v.isLogical()) return v.logical() ? "T" : "F";
  return "";
}
template <std::string (*Pad)(std::string_view, std::size_t, char)>
Value pad(std::span<Value> a) {
  long long n = whole(a[1]);
  if (n <= 0) return Value("");
  if (static_cast<unsigned long long>(n) > kMaxTextSize) return raiseStringOverflow("PAD");
  // Only the first character of the fill text is used. An omitted or empty fill means a blank.
  char fill = given(a, 2) && !a[2].text().empty() ? a[2].text()[0] : ' ';
  std::string source = padSource(a[0]);
  std::size_t width = static_cast<std::size_t>(n);
  if (source.size() >= width) return Value(source.substr(0, width));  // all three keep the start
  return Value(Pad(source, width, fill));
}

// Only the first character is tested, and an empty text gives .F.; the same holds for ISALPHA.
Value isdigitFn(std::span<Value> a) { return Value(!a[0].text().empty() && rt::isDigitChar(a[0].text()[0])); }
Value isalphaFn(std::span<Value> a) { return Value(!a[0].text().empty() && rt::isAlphaChar(a[0].text()[0])); }
Value isupperFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  // A character is upper case when it is a letter whose lower-case form differs from it.
  // ISUPPER('Ab') looks only at 'A'.
  return Value(!s.empty() && rt::isAlphaChar(s[0]) && rt::lowerChar(s[0]) != s[0]);
}
Value islowerFn(std::span<Value> a) {
  const std::string& s = a[0].text();
  return Value(!s.empty() && rt::isAlphaChar(s[0]) && rt::upperChar(s[0]) != s[0]);
}

// TRIM and RTRIM share one routine. The three PAD entries differ only in the layout function
// passed to the pad template.
const Builtin kTextFunctions[] = {
    {"CHR", "N", 1104, chrFn},
    {"ASC", "C", 1107, ascFn},
    {"LEN", "CAH", 1111, lenFn},
    {"UPPER", "C", 1102, upperFn},
    {"LOWER", "C", 1103, lowerFn},
    {"TRIM", "C", 1100, rtrimFn},
    {"RTRIM", "C", 1100, rtrimFn},
    {"LTRIM", "C", 1101, ltrimFn},
    {"ALLTRIM", "C", 2022, alltrimFn},
    {"SUBSTR", "C N n", 1110, substrFn},
    {"LEFT", "C N", 1124, leftFn},
    {"RIGHT", "C N", 1125, rightFn},
    {"AT", "C C", 1108, atFn},
    {"RAT", "C C", 1108, ratFn},
    {"STRTRAN", "C C c n n", 1126, strtranFn},
    {"STUFF", "C N N C", 1099, stuffFn},
    {"SPACE", "N", 1105, spaceFn},
    {"REPLICATE", "C N", 1106, replicateFn},
    {"PADL", "CNDL N c", 1099, pad<rt::padLeft>},
    {"PADR", "CNDL N c", 1099, pad<rt::padRight>},
    {"PADC", "CNDL N c", 1099, pad<rt::padCentre>},
    {"ISDIGIT", "C", 1099, isdigitFn},
    {"ISALPHA", "C", 1099, isalphaFn},
    {"ISUPPER", "C", 1099, isupperFn},
    {"ISLOWER", "C", 1099, islowerFn},
};
const BuiltinRegistration kRegisterText(kTextFunctions);

}  // namespace

}  // namespace expr
