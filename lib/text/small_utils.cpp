/*
 * Implements the DUZAZERO routines as plain functions. Each one is called by a thin routine that
 * opens a call frame, reads its arguments with defaults and forwards them, and kRegistration binds
 * the routine names. The decimal-cutting rules work on the default number text and read the cut
 * text back, so the result's decimals come from that text. ELAPDATETIME reads either end as
 * compact text or as a DATETIME object and reports anything else through the error handler.
 */
#include "lib/text/small_utils.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "lib/text/date_time.h"
#include "lib/text/value_text.h"
#include "lib/text/accents.h"
#include "platform/expr/ops.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace text {

namespace {

// The default number text cut after `decimals` decimals and read back; none when that text has
// no "." (a whole number, or a number shown without decimals).
std::optional<rt::Number> cutDefaultText(rt::Number n, int decimals) {
  std::string text = rt::defaultNumberText(n);
  std::size_t dot = text.find('.');
  if (dot == std::string::npos) return std::nullopt;
  decimals = std::max(decimals, 0);
  // For 0 decimals the text stops before the dot; otherwise it keeps `decimals` digits after the
  // dot. min leaves shorter texts whole: "3.14159", 2 gives "3.14", while "3.1", 2 stays "3.1" and
  // is read back with 1 decimal.
  text.resize(std::min(text.size(), decimals == 0 ? dot : dot + 1 + static_cast<std::size_t>(decimals)));
  return rt::readLeadingNumber(text);
}

bool isOverlayBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr const char* kUnits[] = {"Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};

}  // namespace

bool isEmptyValue(const rt::Value& value) {
  if (auto dt = asDateTime(value)) return dt->empty();
  return value.empty();
}

rt::Number cutDecimals(rt::Number n, int decimals) { return cutDefaultText(n, decimals).value_or(n); }

rt::Number truncateValue(rt::Number n, int decimals) { return cutDefaultText(n, decimals).value_or(n); }

rt::Number wholePart(rt::Number n, bool keepFraction) {
  if (rt::defaultNumberText(n).find('.') == std::string::npos) return n;
  // keepFraction keeps only a value with a real fraction; 7 held with 2 decimals still becomes a
  // whole 7 with 0 decimals.
  if (keepFraction && n.value != std::trunc(n.value)) return n;
  return rt::Number::whole(std::trunc(n.value));
}

rt::Number percentOf(rt::Number base, rt::Number percentage, int decimals) {
  decimals = std::max(decimals, 0);
  // Rounded before it is stored: 200 x 15 / 100 = 30 with 2 decimals. With 0 decimals, 1 x 50 /
  // 100 = 0.5 rounds to 1 and -0.5 rounds to -1.
  return rt::Number(rt::roundHalfAway(base.value * percentage.value / 100.0, decimals), decimals);
}

std::string enclosedText(const rt::Value& value, bool trim, std::string_view delimiters) {
  std::string text = text::valueToText(value);
  if (trim) text = rt::alltrim(text);
  if (delimiters.empty()) return text;
  return delimiters.front() + text + delimiters.back();
}

std::string removeChars(std::string_view text, std::string_view characters) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (characters.find(c) == std::string_view::npos) out += c;
  return out;
}

bool compareLoosely(std::string_view a, std::string_view b, bool contained) {
  auto normal = [](std::string_view s) {
    // Characters are removed before upper-casing and accent conversion, so "(A & B)" becomes "AB"
    // and equals "ab".
    return text::convertAccents(rt::upper(removeChars(s, " .,()&/-")), 1);
  };
  const std::string na = normal(a), nb = normal(b);
  // With `contained`, the first text is searched inside the second, not the other way round.
  return contained ? nb.find(na) != std::string::npos : na == nb;
}

std::string overlayTexts(std::span<const std::string> texts) {
  if (texts.empty()) return {};
  std::string result = texts.front();
  for (std::size_t t = 1; t < texts.size(); ++t) {
    const std::string& layer = texts[t];
    // A longer layer first widens the result with blanks, so "AB" under "  CD" becomes "AB  " and
    // then "ABCD".
    if (layer.size() > result.size()) result.resize(layer.size(), ' ');
    for (std::size_t i = 0; i < layer.size(); ++i)
      if (!isOverlayBlank(layer[i])) result[i] = layer[i];
  }
  return result;
}

ByteCount bytesToUnit(double bytes) {
  std::size_t unit = 0;
  // Each step keeps only the whole part. The loop stops at the last unit, so 2^90 bytes ends as
  // 1024 in "YB" and goes no further.
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes = std::floor(bytes / 1024);
    ++unit;
  }
  return {bytes, kUnits[unit]};
}

bool appendIfMissing(rt::Array& list, const rt::Value& value, bool exact) {
  for (const rt::Value& e : list)
    if (expr::looselyEqual(e, value, exact)) return false;
  list.push_back(value);
  return true;
}

rt::Value hashValueOr(const rt::Value& hash, const rt::Value& key, const rt::Value& fallback) {
  if (!hash.isHash()) return fallback;
  const rt::Value* found = hash.hsh().find(key);
  return found != nullptr ? *found : fallback;
}

bool hashHasPath(const rt::Value& hash, std::span<const rt::Value> keys) {
  if (!hash.isHash()) return false;
  const rt::Value* at = &hash;
  bool anyKey = false;
  for (const rt::Value& key : keys) {
    // List arguments are passed over. anyKey records whether at least one real key was walked, so
    // keys made only of lists give false.
    if (key.isArray()) continue;
    anyKey = true;
    // The previous step may have found a non-hash value: with "a" holding "texto", a further key
    // "b" fails here.
    if (!at->isHash()) return false;
    at = at->hsh().find(key);
    if (at == nullptr) return false;
  }
  return anyKey;
}

rt::Value elapsedSeconds(const rt::Value& first, const rt::Value& second) {
  auto read = [](const rt::Value& v) -> std::optional<DateTime> {
    if (v.isText()) return compactTextToDateTime(v.text());
    return asDateTime(v);
  };
  std::optional<DateTime> a = read(first), b = read(second);
  if (!a || !b) {
    // The record carries both arguments and allows a substitute; any handler answer other than
    // Substitute makes the routine give 0.
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Argument, "BASE", 1099, "ELAPDATETIME");
    e.args = {first, second};
    e.canSubstitute = true;
    rt::HandlerAnswer answer = rt::raiseError(e);
    return answer.kind == rt::HandlerAnswer::Substitute ? answer.value : rt::Value(0);
  }
  // Days apart times 86400, plus the milliseconds apart. One day and 1:30:01 apart gives 86400 +
  // 5401 = 91801 seconds.
  const double days = static_cast<double>(b->date.dayNumber()) - a->date.dayNumber();
  const double millis = static_cast<double>(b->milliseconds - a->milliseconds);
  // The fraction test uses the integer milliseconds, so 500 ms apart yields 3 decimals
  // (172800.500) while whole seconds yield 0.
  const bool fraction = (b->milliseconds - a->milliseconds) % 1000 != 0;
  return rt::Value(rt::Number(days * 86400 + millis / 1000, fraction ? 3 : 0));
}

namespace {

int intArg(std::span<rt::Value> args, std::size_t n, int dflt) {
  return static_cast<int>(rt::arg(args, n).intOr(dflt));
}

rt::Number numberArg(std::span<rt::Value> args, std::size_t n) {
  const rt::Value& v = rt::arg(args, n);
  return v.isNumber() ? v.num() : rt::Number();
}

rt::Value varVazia(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "VARVAZIA");
  return rt::Value(isEmptyValue(rt::arg(args, 0)));
}

rt::Value casaDec(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "CASADEC");
  // A non-number comes back as given; otherwise the cut defaults to 2 decimals.
  if (!rt::arg(args, 0).isNumber()) return rt::arg(args, 0);
  return rt::Value(cutDecimals(numberArg(args, 0), intArg(args, 1, 2)));
}

rt::Value truncaVal(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "TRUNCAVAL");
  if (!rt::arg(args, 0).isNumber()) return rt::arg(args, 0);
  return rt::Value(truncateValue(numberArg(args, 0), intArg(args, 1, 0)));
}

rt::Value inteiro(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "INTEIRO");
  if (!rt::arg(args, 0).isNumber()) return rt::arg(args, 0);
  return rt::Value(wholePart(numberArg(args, 0), rt::arg(args, 1).logicalOr(false)));
}

rt::Value porcento(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "PORCENTO");
  return rt::Value(percentOf(numberArg(args, 0), numberArg(args, 1), intArg(args, 2, 2)));
}

rt::Value concatChar(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "CONCATCHAR");
  return rt::Value(enclosedText(rt::arg(args, 0), rt::arg(args, 1).logicalOr(false), rt::arg(args, 2).textOr("()")));
}

rt::Value tiraChar(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "TIRACHAR");
  if (!rt::arg(args, 0).isText()) return rt::arg(args, 0);
  return rt::Value(removeChars(rt::arg(args, 0).text(), rt::arg(args, 1).textOr("")));
}

rt::Value comparaStr(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "COMPARASTR");
  return rt::Value(
      compareLoosely(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(""), rt::arg(args, 2).logicalOr(false)));
}

rt::Value strMerge(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "STRMERGE");
  std::vector<std::string> texts;
  // Non-text arguments are dropped, not treated as blank layers.
  for (const rt::Value& v : args)
    if (v.isText()) texts.push_back(v.text());
  return rt::Value(overlayTexts(texts));
}

rt::Value bytesToX(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "BYTESTOX");
  const rt::Value& count = rt::arg(args, 0);
  ByteCount c = bytesToUnit(count.numberOr(0));
  // The unit is written into the caller's second argument slot when one was passed.
  if (args.size() > 1) args[1] = rt::Value(c.unit);
  // Under 1024, a number is returned as given and keeps its decimals; otherwise the divided whole
  // count is returned.
  if (c.unit == kUnits[0] && count.isNumber()) return count;  // not divided: as given
  return rt::Value(rt::Number::whole(c.count));
}

rt::Value aAddNew(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "AADDNEW");
  const rt::Value& list = rt::arg(args, 0);
  // Appends into the list's own array, so the caller's list gains the element; a first argument
  // that is not a list is returned untouched.
  if (list.isArray()) appendIfMissing(list.arr(), rt::arg(args, 1), rt::arg(args, 2).logicalOr(false));
  return list;
}

rt::Value hGetValue(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "HGETVALUE");
  return hashValueOr(rt::arg(args, 0), rt::arg(args, 1), rt::arg(args, 2));
}

rt::Value hHasKeys(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "HHASKEYS");
  if (args.empty()) return rt::Value(false);
  return rt::Value(hashHasPath(args[0], args.subspan(1)));
}

rt::Value elapDateTime(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "ELAPDATETIME");
  return elapsedSeconds(rt::arg(args, 0), rt::arg(args, 1));
}

rt::Value nothing(std::span<rt::Value>) { return {}; }

const rt::RoutineRegistration kRegistration{
    {"VARVAZIA", varVazia},     {"CASADEC", casaDec},       {"TRUNCAVAL", truncaVal},
    {"INTEIRO", inteiro},       {"PORCENTO", porcento},     {"CONCATCHAR", concatChar},
    {"TIRACHAR", tiraChar},     {"COMPARASTR", comparaStr}, {"STRMERGE", strMerge},
    {"BYTESTOX", bytesToX},     {"AADDNEW", aAddNew},       {"HGETVALUE", hGetValue},
    {"HHASKEYS", hHasKeys},     {"ELAPDATETIME", elapDateTime},
    {"GARBCOLL", nothing},      {"FREETSLICE", nothing},
};

}  // namespace

}  // namespace text
