/*
 * Formats values for display by a picture string. `parsePicture` splits an "@" function group from
 * the mask. Numbers are laid into the mask by `layNumber`, or turned into stars when they do not
 * fit, and then the function letters Z, E, parentheses, B, C and X adjust the result. Text is
 * copied through the mask's placeholder positions, while dates and logicals get fixed forms.
 * `transform` picks the path by the value's kind.
 */
#include "platform/runtime/transform.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace rt {

namespace {

// Functions are matched case-blind by `has`, since they are upper-cased on parsing; the mask keeps
// its case.
struct Picture {
  std::string functions;  // the letters after "@", upper-cased
  std::string mask;       // the template
  bool has(char f) const { return functions.find(f) != std::string::npos; }
};

// "@E 999.99" gives functions "E" and mask "999.99". "@!" with no blank gives an empty mask, and a
// picture without "@" is all mask.
Picture parsePicture(std::string_view picture) {
  Picture p;
  if (!picture.empty() && picture[0] == '@') {
    std::size_t end = picture.find(' ');
    std::string_view f = picture.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    p.functions = upper(f);
    if (end != std::string_view::npos) p.mask = std::string(picture.substr(end + 1));
  } else {
    p.mask = std::string(picture);
  }
  return p;
}

bool isDigitPosition(char c) { return c == '9' || c == '#' || c == '$' || c == '*'; }

// Swaps "." and "," (the European form of a number).
void swapMarks(std::string& s) {
  for (char& c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
}

// Lays the absolute value into a numeric template; false when it does not fit.
bool layNumber(double value, const std::string& mask, bool placeSign, std::string& out) {
  // Counts the digit positions on each side of the first point: "9,999.99" has 4 integer positions
  // and 2 decimals. The comma and the point themselves are not counted.
  std::size_t point = mask.find('.');
  std::size_t intEnd = point == std::string::npos ? mask.size() : point;
  int decimals = 0;
  int intPositions = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (!isDigitPosition(mask[i])) continue;
    if (i > intEnd) ++decimals;
    else if (i < intEnd) ++intPositions;
  }
  std::string digits = numberText(std::fabs(value), 0, decimals);
  // Takes the last `decimals` characters as the fraction and everything before the separator just
  // ahead of them as the integer part.
  std::string intDigits = digits.substr(0, decimals > 0 ? digits.size() - static_cast<std::size_t>(decimals) - 1 : digits.size());
  std::string fracDigits = decimals > 0 ? digits.substr(digits.size() - static_cast<std::size_t>(decimals)) : "";
  // A zero integer part is dropped when the mask has no integer positions, so a mask like ".99"
  // can still hold 0.5.
  if (intDigits == "0" && intPositions == 0) intDigits.clear();
  // The minus sign is shown only if the value stays non-zero once rounded to the mask's decimals,
  // so -0.001 under two decimals shows no sign.
  bool negative = placeSign && value < 0 && roundHalfAway(value, decimals) != 0;

  out = mask;
  // Integer part, right to left.
  std::size_t next = intDigits.size();  // digits still to place: intDigits[0, next)
  bool signPlaced = !negative;
  // Fills from the point leftwards. 1234 into "9,999" places 4, 3 and 2, keeps the comma since
  // digits remain, then places 1, giving "1,234".
  for (std::size_t k = intEnd; k-- > 0;) {
    char m = mask[k];
    if (isDigitPosition(m)) {
      if (next > 0) {
        out[k] = intDigits[--next];
      } else if (!signPlaced) {
        out[k] = '-';
        signPlaced = true;
      } else {
        // Unused positions go blank, except that $ and * repeat themselves as leading fill.
        out[k] = m == '$' || m == '*' ? m : ' ';
      }
    } else if (m == ',') {
      if (next > 0) {
        out[k] = ',';
      } else {
        char fill = ' ';
        // A comma with no digits left over becomes a blank, or the $ or * just before it, so the
        // fill runs on unbroken.
        if (k > 0 && (mask[k - 1] == '$' || mask[k - 1] == '*')) fill = mask[k - 1];
        out[k] = fill;
      }
    }
  }
  // Digits or a sign still unplaced mean the number is too wide for the mask.
  if (next > 0 || !signPlaced) return false;
  // Decimals, left to right.
  std::size_t f = 0;
  for (std::size_t k = intEnd + 1; k < mask.size(); ++k)
    if (isDigitPosition(mask[k])) out[k] = f < fracDigits.size() ? fracDigits[f++] : '0';
  return true;
}

// Every digit position and comma becomes '*', while the point and other literals stay: "999.99"
// becomes "***.**".
std::string overflowText(const std::string& mask) {
  std::string out = mask;
  for (char& c : out)
    if (isDigitPosition(c) || c == ',') c = '*';
  return out;
}

}  // namespace

std::string transformNumber(Number n, std::string_view picture) {
  Picture p = parsePicture(picture);
  bool parens = p.has('(') || p.has(')');
  bool debit = p.has('X');
  bool negative = n.value < 0;
  // Parentheses or DB mark the sign themselves, so the number is laid out without a minus.
  bool placeSign = !parens && !debit;
  std::string out;
  if (p.mask.empty()) {
    Number shown = n;
    if (!placeSign) shown.value = std::fabs(n.value);
    out = defaultNumberText(shown);
  } else if (!layNumber(placeSign ? n.value : std::fabs(n.value), p.mask, placeSign, out)) {
    out = overflowText(p.mask);
    // Overflow returns early: only the E swap applies, and Z, parentheses, B, C and DB are
    // skipped.
    if (p.has('E')) swapMarks(out);
    return out;
  }
  // A zero under Z becomes blanks of the same width.
  if (p.has('Z') && n.value == 0) return std::string(out.size(), ' ');
  if (p.has('E')) swapMarks(out);
  if (negative && parens) {
    // '(' replaces the blank just before the first non-blank, or is added in front when there is
    // none, and ')' is appended: "  12.50" becomes " (12.50)".
    std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) first = out.size();
    if (first > 0) out[first - 1] = '(';
    else out.insert(out.begin(), '(');
    out += ')';
  }
  // B left-justifies the text but keeps its width.
  if (p.has('B')) out = padRight(ltrim(out), out.size());
  if (p.has('C') && n.value > 0) out += " CR";
  if (debit && negative) out += " DB";
  return out;
}

// Each placeholder takes the next character of the text, or a blank once the text runs out.
std::string transformText(std::string_view text, std::string_view picture) {
  Picture p = parsePicture(picture);
  bool allUpper = p.has('!');
  // With no mask the whole text is returned, upper-cased when "!" is among the functions.
  if (p.mask.empty()) return allUpper ? upper(text) : std::string(text);
  bool insert = p.has('R');
  std::string out;
  out.reserve(p.mask.size());
  std::size_t i = 0;
  for (char m : p.mask) {
    // The letter placeholders match in either case, while 9, # and ! are matched exactly.
    char mu = upperChar(m);
    bool takes = m == '9' || m == '#' || m == '!' || mu == 'A' || mu == 'N' || mu == 'X' || mu == 'L' || mu == 'Y';
    if (takes) {
      char c = i < text.size() ? text[i] : ' ';
      ++i;
      out += m == '!' || allUpper ? upperChar(c) : c;
    } else {
      out += m;
      // Without R a literal takes the place of the text character under it: "abcd" through "99-99"
      // gives "ab-d ", while with R it gives "ab-cd".
      if (!insert) ++i;  // the literal stands in for the character at its place
    }
  }
  return out;
}

std::string transform(const Value& value, std::string_view picture) {
  switch (value.kind()) {
    case Kind::Number: return transformNumber(value.num(), picture);
    case Kind::Text:
    case Kind::Memo: return transformText(value.text(), picture);
    case Kind::Date: {
      Picture p = parsePicture(picture);
      if (p.has('E')) {
        // Under E the date is written day first, with four year digits only when SET DATEFORMAT
        // itself contains "yyyy".
        bool century = settings().dateFormat().find("yyyy") != std::string::npos;
        return dateToText(value.date(), century ? "dd/mm/yyyy" : "dd/mm/yy");
      }
      return dateToText(value.date());
    }
    case Kind::Logical: {
      Picture p = parsePicture(picture);
      // Y as a function, or as the mask's first character, picks Y/N; any other picture gives T/F.
      bool yesNo = p.has('Y') || (!p.mask.empty() && upperChar(p.mask[0]) == 'Y');
      if (yesNo) return value.logical() ? "Y" : "N";
      return value.logical() ? "T" : "F";
    }
    default: return "";
  }
}

}  // namespace rt
