// Check digits of CNPJ and CPF numbers, after the federal revenue service's published rules
// (modulo 11), and the digit filter SODIGITO.
#include "lib/br/check_digits.h"

#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace br {
namespace {

// Any non-digit counts as 0 in the sums instead of being rejected.
int digitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }
char digitChar(int d) { return static_cast<char>('0' + d); }

// "NI" (either case) in front of a CNPJ marks a number without registry; other letters there
// make the number unusable.
bool isLetterOtherThan(char c, char allowed) { return rt::isAlphaChar(c) && rt::upperChar(c) != allowed; }

// Only '.', '/' and '-' are dropped; spaces and letters remain.
std::string withoutPunctuation(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '.' && c != '/' && c != '-') out.push_back(c);
  }
  return out;
}

}  // namespace

// Weights run 2 to 9 from the rightmost digit, then restart at 2; remainder 0 or 1 gives 0. For
// "12": 2*2 + 1*3 = 7, so 11 - 7 = 4.
int modulo11Digit(std::string_view digits) {
  int sum = 0;
  int weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += digitValue(*it) * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

// Empty input yields an empty string, not a digit.
std::string mod11(std::string_view digits) {
  if (digits.empty()) return "";
  return std::string(1, digitChar(modulo11Digit(digits)));
}

// Blank input, or VERCGC defined as a false logical, counts as valid without checking.
rt::Value checkCnpj(const std::string& cnpj, bool warn, const rt::Value& answerAfterWarning) {
  RT_FRAME("DUZAZERO", "CGC");
  if (rt::alltrim(cnpj).empty()) return true;
  if (auto check = rt::variables().getIf("VERCGC", 'L'); check && !check->logical()) return true;

  std::string typed = withoutPunctuation(rt::alltrim(cnpj));
  std::string computing = typed;
  // A space stands in for a missing character, so input shorter than two characters is rejected
  // below.
  char first = typed.size() > 0 ? rt::upperChar(typed[0]) : ' ';
  char second = typed.size() > 1 ? rt::upperChar(typed[1]) : ' ';
  if (first == 'N' && second == 'I') {
    // "NI" is computed as if it were "99".
    computing = "99" + typed.substr(2);
  } else if (isLetterOtherThan(first, 'N') || first == ' ' || isLetterOtherThan(second, 'I') || second == ' ') {
    ui::alertBox("     Cgc();Codigo invalido !!");
    return false;
  }

  const bool full = computing.size() == 14;
  std::string base = full ? computing.substr(0, 12) : computing;
  std::string given = full ? computing.substr(12) : "";
  std::string withFirst = base + digitChar(modulo11Digit(base));
  // The second digit is computed over the base plus the first digit.
  std::string computed{withFirst.back(), digitChar(modulo11Digit(withFirst))};

  // A 12-character base returns its two check digits as text rather than a logical.
  if (computing.size() == 12) return computed;
  if (full && computed == given) return true;
  // Lengths other than 12 or 14 also land here, as mismatches.
  if (!warn) return false;
  ui::promptKey(" CNPJ inválido "_cp850.str() + '\x13' + "  [ENTER]=Continua");
  return answerAfterWarning;
}

// First digit weights 10 down to 2 over nine digits; the second uses 11 down to 3 plus twice the
// first digit. Any malformed input or mismatch shows the alert.
bool checkCpf(const std::string& cpf) {
  RT_FRAME("DUZAZERO", "_CPF");
  std::string text = rt::rtrim(cpf);
  bool wellFormed = text.size() == 11;
  for (char c : text) wellFormed = wellFormed && rt::isDigitChar(c);
  if (wellFormed) {
    int s1 = 0;
    int s2 = 0;
    for (int i = 0; i < 9; ++i) {
      s1 += digitValue(text[i]) * (10 - i);
      s2 += digitValue(text[i]) * (11 - i);
    }
    int r1 = s1 % 11;
    int d1 = r1 < 2 ? 0 : 11 - r1;
    s2 += d1 * 2;
    int r2 = s2 % 11;
    int d2 = r2 < 2 ? 0 : 11 - r2;
    if (text[9] == digitChar(d1) && text[10] == digitChar(d2)) return true;
  }
  ui::alertBox("CPF Inválido !!!"_cp850.str());
  return false;
}

// With keepSeparators, '.' and ',' are kept alongside the digits.
std::string onlyDigits(std::string_view text, bool keepSeparators) {
  std::string out;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (keepSeparators && (c == '.' || c == ','))) out.push_back(c);
  }
  return out;
}

namespace {

// The warning defaults to on; a missing third argument makes the answer after the warning false.
rt::Value cgcRoutine(std::span<rt::Value> args) {
  const rt::Value& answer = rt::arg(args, 2);
  return checkCnpj(rt::arg(args, 0).textOr(""), rt::arg(args, 1).logicalOr(true),
                   answer.isNil() ? rt::Value(false) : answer);
}

rt::Value cpfRoutine(std::span<rt::Value> args) { return checkCpf(rt::arg(args, 0).textOr("")); }
rt::Value mod11Routine(std::span<rt::Value> args) { return mod11(rt::arg(args, 0).textOr("")); }
rt::Value soDigitoRoutine(std::span<rt::Value> args) {
  return onlyDigits(rt::arg(args, 0).textOr(""), rt::arg(args, 1).logicalOr(true));
}

const rt::RoutineRegistration kRegistration{
    {"CGC", cgcRoutine}, {"_CPF", cpfRoutine}, {"MOD11", mod11Routine}, {"SODIGITO", soDigitoRoutine}};

}  // namespace
}  // namespace br
