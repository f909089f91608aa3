/*
 * Turns a cell's number into the text a spreadsheet shows for it under a format code. The
 * constructor splits the code into sections, tokenizes each one and marks whether it is general or
 * holds date parts. text() picks a section from the value's sign and zero-ness, then hands its
 * tokens to formatDate, formatNumber or general. Dates turn the spreadsheet serial into days since
 * 1970 and pass through civilFromDays. Numbers are printed with snprintf and then reshaped with a
 * decimal comma, thousands points, trimmed optional decimals and exponent text.
 */
#include "lib/transfer/cell_format.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace transfer {

namespace {

constexpr const char* kMonths[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                   "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
constexpr const char* kMonthsShort[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                        "jul", "ago", "set", "out", "nov", "dez"};
// Indexed from Sunday at 0, the weekday numbering formatDate computes; the month tables are
// indexed by month minus one.
constexpr const char* kDays[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira",   "sábado"};
constexpr const char* kDaysShort[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};

// One piece of a format section.
struct Token {
  // Only Literal tokens carry arbitrary text; formatDate and formatNumber tell the others apart by
  // kind and, for Date and Elapsed, by the first character of text.
  enum Kind { Literal, Digit, Point, Comma, Percent, Exponent, Date, Elapsed, AmPm, TextAt } kind;
  std::string text;  // the literal, the digit character, the date code ("dd", "mmm"...)
};

// Lowers ASCII letters only, so the bytes of accented letters pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits a format code into sections at ";" outside quotes, escapes and brackets.
std::vector<std::string> sections(std::string_view code) {
  // Starting with one empty section means an empty code yields a single empty section, which the
  // constructor marks general; a trailing ';' likewise leaves an empty last section.
  std::vector<std::string> out(1);
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // An escaped character is copied together with its backslash so tokenize still sees the
    // escape; an escaped ';' or '"' thus neither splits nor toggles quoting.
    if (!quoted && !bracket && c == '\\' && i + 1 < code.size()) {
      out.back() += code.substr(i, 2);
      ++i;
      continue;
    }
    // A quote inside brackets does not toggle quoting, and a bracket inside quotes neither opens
    // nor closes, so a ';' within '"a;b"' or '[>=0;]' stays in its section.
    if (c == '"' && !bracket)
      quoted = !quoted;
    else if (c == '[' && !quoted)
      bracket = true;
    else if (c == ']' && !quoted)
      bracket = false;
    if (c == ';' && !quoted && !bracket) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> t;
  // Adjacent literals merge into one token, so '"R$" ' becomes the single literal 'R$ ' that
  // formatNumber puts in its prefix.
  auto literal = [&](std::string text) {
    if (!t.empty() && t.back().kind == Token::Literal)
      t.back().text += text;
    else
      t.push_back({Token::Literal, std::move(text)});
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const char lc = lower(c);
    if (c == '"') {
      const std::size_t end = s.find('"', i + 1);
      // An unterminated quote takes the rest of the section as literal text.
      literal(std::string(s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1)));
      i = end == std::string_view::npos ? s.size() : end;
    } else if (c == '\\' && i + 1 < s.size()) {
      literal(std::string(1, s[++i]));
    } else if (c == '_' && i + 1 < s.size()) {
      literal(" ");
      ++i;
    } else if (c == '*' && i + 1 < s.size()) {
      ++i;
    } else if (c == '[') {
      // Brackets yield a token only for '[$text-locale]' currency and [h]/[m]/[s] elapsed codes;
      // colours and conditions such as [Red] or [>100] produce nothing.
      const std::size_t end = s.find(']', i);
      const std::string inner(s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1));
      i = end == std::string_view::npos ? s.size() : end;
      if (!inner.empty() && inner[0] == '$') {
        // Keeps what lies between '$' and the first '-': for '[$R$-416]' inner is '$R$-416',
        // find('-') is 3, so substr(1, 2) gives 'R$'; without a '-' the whole rest is kept.
        literal(
            inner.substr(1, inner.find('-') == std::string::npos ? std::string::npos : inner.find('-') - 1));
      } else if (!inner.empty() &&
                 (lower(inner[0]) == 'h' || lower(inner[0]) == 'm' || lower(inner[0]) == 's')) {
        std::string code;
        for (char k : inner) code += lower(k);
        t.push_back({Token::Elapsed, code});
      }
    } else if (c == '0' || c == '#' || c == '?') {
      t.push_back({Token::Digit, std::string(1, c)});
    } else if (c == '.') {
      t.push_back({Token::Point, "."});
    } else if (c == ',') {
      t.push_back({Token::Comma, ","});
    } else if (c == '%') {
      t.push_back({Token::Percent, "%"});
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      t.push_back({Token::Exponent, std::string(1, s[i + 1])});
      ++i;
    } else if (c == '@') {
      t.push_back({Token::TextAt, "@"});
    } else if ((lc == 'a') && (s.substr(i, 5) == "AM/PM" || s.substr(i, 5) == "am/pm")) {
      t.push_back({Token::AmPm, "ampm"});
      i += 4;
    } else if ((lc == 'a') && (s.substr(i, 3) == "A/P" || s.substr(i, 3) == "a/p")) {
      t.push_back({Token::AmPm, "ap"});
      i += 2;
    } else if (lc == 'd' || lc == 'm' || lc == 'y' || lc == 'h' || lc == 's' || lc == 'e') {
      // A run of one repeated letter in any case forms one code ('MMM' gives 'mmm'); the loop
      // stops on the first other character, and --i steps back so the outer ++i lands on it.
      std::string code;
      while (i < s.size() && lower(s[i]) == lc) code += lc, ++i;
      --i;
      if (lc == 'e') code = "yyyy";
      t.push_back({Token::Date, code});
    } else {
      literal(std::string(1, c));
    }
  }
  return t;
}

// A section with any date, elapsed or AM/PM token is formatted as a date, even if it also holds
// digit placeholders.
bool isDateSection(const std::vector<Token>& t) {
  for (const Token& k : t)
    if (k.kind == Token::Date || k.kind == Token::Elapsed || k.kind == Token::AmPm) return true;
  return false;
}

// Zero-padded to at least two digits: 5 gives '05', while 123 stays '123'.
std::string pad2(long long n) {
  char b[32];
  std::snprintf(b, sizeof b, "%02lld", n);
  return b;
}

// The civil date of a count of days since 1 January 1970 (proleptic Gregorian).
void civilFromDays(long long z, int& y, int& m, int& d) {
  // Shifting by 719468 days counts from 1 March of year 0, so each computed year ends with its
  // leap day; an era is 400 years of 146097 days. Worked: z = 0 gives era 4, doe 135080, yoe 369,
  // doy 306, mp 10, so d = 1, m = 1 and y = 1969 + 1 = 1970.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11); every five months from March span 153 days.
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next civil year, because the computed year began in March.
  y = static_cast<int>(yy + (m <= 2));
}

std::string formatDate(double value, const std::vector<Token>& tokens, bool date1904) {
  // Whole seconds, with the fraction kept for ".0" codes.
  bool fractionWanted = false;
  // The check looks for an 's' Date token directly followed by a Point token, as in id 47
  // 'mm:ss.0'.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    if (tokens[i].kind == Token::Date && tokens[i].text[0] == 's' && tokens[i + 1].kind == Token::Point)
      fractionWanted = true;
  const double totalSeconds = value * 86400.0;
  // Rounding is done on the whole serial before it is split, so 23:59:59.6 rounds up into the next
  // day instead of showing 60 seconds.
  const double rounded = fractionWanted ? std::round(totalSeconds * 10) / 10 : std::round(totalSeconds);
  // floor keeps secondsOfDay within [0, 86400); value 0.5, for example, gives serial 0 and 43200
  // seconds, that is hour 12.
  long long serial = static_cast<long long>(std::floor(rounded / 86400.0));
  double secondsOfDay = rounded - static_cast<double>(serial) * 86400.0;
  // Days since 1 January 1970: serial 25569 in the 1900 system, whose serial 60 is the
  // fictitious 29 February 1900; serial 0 is 1 January 1904 in the 1904 system.
  const long long days1970 = date1904 ? serial - 24107 : serial - (serial > 60 ? 25569 : 25568);
  // Serials 60 and 0 have no real day, so they are set by hand, and serial 0 shows day 0 of
  // January 1900. Elsewhere serial 61 gives days1970 -25508 (1 March 1900), serial 59 gives -25509
  // (28 February 1900), and serial 25569 gives 0 (1 January 1970).
  int y = 1900, m = 1, d = 0;
  if (!date1904 && serial == 60) {
    y = 1900, m = 2, d = 29;
  } else if (!date1904 && serial == 0) {
    y = 1900, m = 1, d = 0;
  } else {
    civilFromDays(days1970, y, m, d);
  }
  const long long secs = static_cast<long long>(secondsOfDay);
  const double tenth = secondsOfDay - static_cast<double>(secs);
  long long hour = secs / 3600, minute = secs / 60 % 60, second = secs % 60;
  bool ampm = false;
  for (const Token& k : tokens) ampm = ampm || k.kind == Token::AmPm;
  // With an AM/PM token hours run from 1 to 12: hour 0 shows 12 and hour 13 shows 1.
  const long long shownHour = ampm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
  // 1 January 1970 was a Thursday (4, counting from Sunday).
  const int weekday = static_cast<int>(((days1970 % 7) + 11) % 7);

  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& k = tokens[i];
    if (k.kind == Token::Date) {
      const char c = k.text[0];
      const std::size_t n = k.text.size();
      if (c == 'y') {
        // One or two y's give the last two digits zero-padded; three or more give the full year.
        out += n <= 2 ? pad2(y % 100) : std::to_string(y);
      } else if (c == 'd') {
        // d and dd give the day of the month; ddd and dddd give the day of the week from weekday.
        if (n == 1)
          out += std::to_string(d);
        else if (n == 2)
          out += pad2(d);
        else if (n == 3)
          out += kDaysShort[weekday];
        else
          out += kDays[weekday];
      } else if (c == 'h') {
        out += n == 1 ? std::to_string(shownHour) : pad2(shownHour);
      } else if (c == 's') {
        out += n == 1 ? std::to_string(second) : pad2(second);
      } else if (c == 'm') {
        // Minutes right after an hour or right before seconds; a month otherwise.
        bool minutes = false;
        // Searching backwards, the nearest date or elapsed token decides, and an hour code (h or
        // [h]) makes this minutes. In 'dd/mm/yyyy' that token is 'dd' and the forward search then
        // meets 'yyyy', so mm is a month; in '[h]:mm:ss' the earlier [h] makes it minutes.
        for (std::size_t j = i; j-- > 0;) {
          if (tokens[j].kind == Token::Date) {
            minutes = tokens[j].text[0] == 'h';
            break;
          }
          if (tokens[j].kind == Token::Elapsed) {
            minutes = tokens[j].text[0] == 'h';
            break;
          }
        }
        // Runs only when the backward search did not find minutes; the next code being seconds
        // does, as in id 45 'mm:ss'.
        for (std::size_t j = i + 1; !minutes && j < tokens.size(); ++j) {
          if (tokens[j].kind == Token::Date || tokens[j].kind == Token::Elapsed) {
            minutes = tokens[j].text[0] == 's';
            break;
          }
        }
        // Minutes apply only to one or two m's; mmm and longer always give a month name, and mmmmm
        // gives its first letter.
        if (minutes && n <= 2)
          out += n == 1 ? std::to_string(minute) : pad2(minute);
        else if (n == 1)
          out += std::to_string(m);
        else if (n == 2)
          out += pad2(m);
        else if (n == 3)
          out += kMonthsShort[m - 1];
        else if (n == 5)
          out += std::string(1, kMonthsShort[m - 1][0]);
        else
          out += kMonths[m - 1];
      }
    } else if (k.kind == Token::Elapsed) {
      // Elapsed codes count the whole rounded time, days included, so 1.5 days shows [h] as 36 and
      // [m] as 2160.
      const double total = rounded;
      if (k.text[0] == 'h')
        out += std::to_string(static_cast<long long>(std::floor(total / 3600)));
      else if (k.text[0] == 'm')
        out += std::to_string(static_cast<long long>(std::floor(total / 60)));
      else
        out += std::to_string(static_cast<long long>(std::floor(total)));
    } else if (k.kind == Token::AmPm) {
      out += k.text == "ampm" ? (hour < 12 ? "AM" : "PM") : (hour < 12 ? "A" : "P");
    } else if (k.kind == Token::Point && i > 0 && tokens[i - 1].kind == Token::Date &&
               tokens[i - 1].text[0] == 's') {
      // The digit tokens after the point set how many fraction places to print and are consumed
      // here. tenth is printed with that precision and its leading '0.' skipped, so 45.3 s under
      // 'ss.0' shows '45,3'.
      std::size_t zeros = 0;
      while (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Digit) ++zeros, ++i;
      if (zeros > 0) {
        char b[16];
        std::snprintf(b, sizeof b, "%.*f", static_cast<int>(zeros), tenth);
        out += ",";
        out += (b + 2);
      }
    } else if (k.kind == Token::Literal) {
      out += k.text;
    } else {
      // The remaining kinds (digits outside a seconds fraction, commas, percent, exponent, text)
      // are copied as their own text.
      out += k.text;
    }
  }
  return out;
}

// Inserts the thousands points into a run of integer digits.
std::string grouped(const std::string& digits) {
  // Walks left to right and puts a point wherever a multiple of three digits remains: '1234567'
  // becomes '1.234.567'.
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

// Receives a non-negative value, and the caller adds any minus sign. A first pass finds the last
// digit placeholder, so text after it can be told from text between digits. Literal text before
// the first digit becomes the prefix, text after the last digit the suffix, and literal text
// between digits is dropped.
std::string formatNumber(double value, const std::vector<Token>& tokens) {
  std::string prefix, suffix;
  int intZeros = 0, decZeros = 0, decHashes = 0, decQuestions = 0, percents = 0, expDigits = 0;
  bool point = false, thousands = false, exponent = false, anyDigit = false, afterDigits = false;
  char expSign = '+';
  std::size_t lastDigitToken = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].kind == Token::Digit) lastDigitToken = i;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& k = tokens[i];
    switch (k.kind) {
      case Token::Digit:
        anyDigit = true;
        // Placeholders after E count exponent digits and those after the point count decimals by
        // kind; before the point only '0' counts, as the minimum integer width.
        if (exponent)
          ++expDigits;
        else if (point)
          (k.text == "0" ? decZeros : k.text == "#" ? decHashes : decQuestions)++;
        else if (k.text == "0")
          ++intZeros;
        break;
      case Token::Point:
        if (!exponent) point = true;
        break;
      case Token::Comma:
        // A comma counts as grouping only between digit placeholders; one after the last digit
        // sets nothing.
        if (anyDigit && i < lastDigitToken) thousands = true;
        break;
      case Token::Percent:
        ++percents;
        (anyDigit ? suffix : prefix) += "%";
        break;
      case Token::Exponent:
        exponent = true;
        expSign = k.text[0];
        break;
      case Token::Literal:
      case Token::TextAt:
        if (!anyDigit)
          prefix += k.kind == Token::Literal ? k.text : "";
        else if (i > lastDigitToken)
          suffix += k.kind == Token::Literal ? k.text : "";
        break;
      default:
        break;
    }
    afterDigits = anyDigit;
  }
  (void)afterDigits;
  // With no digit placeholder only the literal text is returned; a section '"nada"' shows 'nada'
  // whatever the value.
  if (!anyDigit) return prefix + suffix;
  // Each '%' multiplies by 100, so 0.125 under '0.00%' prints '12,50%'.
  for (int p = 0; p < percents; ++p) value *= 100;
  const int decimals = decZeros + decHashes + decQuestions;
  std::string mantissa, exponentText;
  if (exponent) {
    int e = 0;
    // The mantissa is scaled into [1, 10), then divided once more when rounding to the shown
    // decimals reaches 10. 9.996 under '0.00E+00' has e 0 and rounds to 10, so it becomes 0.9996
    // with e 1 and prints '1,00E+01'.
    if (value != 0) {
      e = static_cast<int>(std::floor(std::log10(std::fabs(value))));
      const int step = std::max(1, intZeros + 0);
      (void)step;
      value /= std::pow(10.0, e);
      if (std::fabs(std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals)) >= 10)
        value /= 10, ++e;
    }
    std::string digits = std::to_string(std::abs(e));
    while (static_cast<int>(digits.size()) < expDigits) digits.insert(digits.begin(), '0');
    // A negative exponent always shows '-', while a positive one shows '+' only for 'E+' and no
    // sign for 'E-'. Digits are zero-padded to the number of placeholders after E, so e 4 under
    // 'E+00' gives 'E+04'.
    exponentText = std::string("E") + (e < 0 ? "-" : (expSign == '+' ? "+" : "")) + digits;
  }
  char buffer[400];
  // snprintf does the rounding to the decimal count; the value is non-negative here, so intPart
  // carries no sign.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(value));
  std::string text = buffer;
  std::string intPart = text.substr(0, text.find('.'));
  std::string decPart = text.find('.') == std::string::npos ? "" : text.substr(text.find('.') + 1);
  // Optional decimal places drop their trailing zeros ("#"), or show blanks ("?").
  for (int i = decimals - 1; i >= decZeros && !decPart.empty(); --i) {
    if (decPart[static_cast<std::size_t>(i)] != '0') break;
    if (i >= decZeros + decHashes)
      decPart[static_cast<std::size_t>(i)] = ' ';
    else
      decPart.erase(static_cast<std::size_t>(i), 1);
  }
  // A lone zero integer part is dropped when no '0' stands before the point: 0.5 under '#.00'
  // shows ',50'.
  if (intPart == "0" && intZeros == 0) intPart.clear();
  while (static_cast<int>(intPart.size()) < intZeros) intPart.insert(intPart.begin(), '0');
  if (thousands) intPart = grouped(intPart);
  // The decimal comma is written whenever the code has a point, even if every decimal was trimmed:
  // '0.#' shows 2 as '2,'.
  mantissa = intPart + (point ? "," + decPart : "");
  return prefix + mantissa + exponentText + suffix;
}

std::string general(double value) {
  if (value == 0) return "0";
  const double a = std::fabs(value);
  char b[64];
  // Example: 1.5e12 prints '1.50000E+12', loses its trailing zeros to '1.5', keeps '+12' and
  // becomes '1,5E+12'.
  if (a >= 1e11 || a < 1e-9) {
    std::snprintf(b, sizeof b, "%.5E", value);
    std::string s = b;
    const std::size_t e = s.find('E');
    std::string m = s.substr(0, e), x = s.substr(e + 1);
    while (!m.empty() && m.back() == '0') m.pop_back();
    if (!m.empty() && m.back() == '.') m.pop_back();
    const char sign = x[0];
    x = x.substr(1);
    while (x.size() > 2 && x[0] == '0') x.erase(0, 1);
    s = m + "E" + sign + x;
    for (char& c : s)
      if (c == '.') c = ',';
    return s;
  }
  std::string s;
  // Precision falls from 10 significant digits until the %g text is fixed-point and fits eleven
  // characters besides a minus sign; 0.1 + 0.2 prints '0.3' at once and becomes '0,3'.
  for (int precision = 10; precision >= 1; --precision) {
    std::snprintf(b, sizeof b, "%.*g", precision, value);
    s = b;
    if (s.find('e') == std::string::npos && s.size() - (value < 0 ? 1 : 0) <= 11) break;
  }
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

}  // namespace

// Ids missing from the switch, such as 12 and 13, fall back to 'General'. The currency forms carry
// their own '\-' minus in the negative section, and tokenize drops their [Red].
std::string builtinFormat(int id) {
  switch (id) {
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 5:
      return "\"R$\" #,##0;\\-\"R$\" #,##0";
    case 6:
      return "\"R$\" #,##0;[Red]\\-\"R$\" #,##0";
    case 7:
      return "\"R$\" #,##0.00;\\-\"R$\" #,##0.00";
    case 8:
      return "\"R$\" #,##0.00;[Red]\\-\"R$\" #,##0.00";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 14:
      return "dd/mm/yyyy";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "hh:mm";
    case 21:
      return "hh:mm:ss";
    case 22:
      return "dd/mm/yyyy hh:mm";
    case 37:
      return "#,##0 ;(#,##0)";
    case 38:
      return "#,##0 ;[Red](#,##0)";
    case 39:
      return "#,##0.00;(#,##0.00)";
    case 40:
      return "#,##0.00;[Red](#,##0.00)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mm:ss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      return "General";
  }
}

// One section of a format code, read.
struct CellFormat::Section {
  bool general = false;  // "General" (or nothing): the value's own text
  // Set when the section has a date, elapsed or AM/PM token; it makes text() use formatDate
  // instead of formatNumber.
  bool date = false;
  std::vector<Token> tokens;
};

CellFormat::CellFormat(std::string_view formatCode) {
  for (const std::string& part : sections(formatCode)) {
    Section& section = sections_.emplace_back();
    std::string lowered;
    for (char c : part) lowered += lower(c);
    // Matching is by substring in lower case, so '[Red]General' still counts; an empty section, as
    // in '0;;0', is general too, and neither is tokenized.
    section.general = lowered.find("general") != std::string::npos || part.empty();
    if (section.general) continue;
    section.tokens = tokenize(part);
    section.date = isDateSection(section.tokens);
  }
}

// Defaulted here because Section is complete only in this file, and the vector's destructor and
// move need the complete type.
CellFormat::~CellFormat() = default;
CellFormat::CellFormat(CellFormat&&) noexcept = default;
CellFormat& CellFormat::operator=(CellFormat&&) noexcept = default;

std::string CellFormat::text(double value, bool date1904) const {
  // sections_ always has an entry, because sections() starts with one.
  const Section* section = &sections_[0];
  bool autoMinus = value < 0;
  // A negative value in a code with a second section takes its sign from that section's own text,
  // such as id 37's '(#,##0)', so no minus is added.
  if (sections_.size() >= 2 && value < 0) section = &sections_[1], autoMinus = false;
  // Zero uses the third section; with only two sections it stays in the first, since zero never
  // takes the negative branch.
  if (sections_.size() >= 3 && value == 0) section = &sections_[2];
  if (section->general) return general(value);
  if (section->date) {
    // A negative date shows eleven '#' signs.
    if (value < 0) return std::string(11, '#');
    return formatDate(value, section->tokens, date1904);
  }
  if (!autoMinus) value = std::fabs(value);
  std::string text = formatNumber(std::fabs(value), section->tokens);
  // A negative value that rounds to zero is shown without its minus sign.
  bool allZero = true;
  for (char c : text)
    if (c >= '1' && c <= '9') allZero = false;
  return (autoMinus && !allZero ? "-" : "") + text;
}

std::string formatCellNumber(double value, std::string_view formatCode, bool date1904) {
  // Parses the format code anew on every call.
  return CellFormat(formatCode).text(value, date1904);
}

}  // namespace transfer
