// Check digits of Brazilian registry numbers (module DUZAZERO): CNPJ (CGC), CPF (_CPF), a single
// modulo-11 digit (MOD11), and SODIGITO, which keeps only the digits of a text. Also registered
// by these names in rt::registry().
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace br {

// Modulo-11 digit: weights 2..9, 2.. from the rightmost digit leftward; r = sum mod 11; the
// digit is 0 for r 0 or 1, else 11 - r. A non-digit counts as 0. REQUIRES a non-empty text.
int modulo11Digit(std::string_view digits);

// CGC(cnpj, warn, answerAfterWarning). 14 characters after removing ".", "/", "-": logical,
// true when the check digits match; 12 characters: the two check digits as text (no warning);
// empty text (or VERCGC false): true. Other lengths are invalid. An invalid number with `warn`
// shows " CNPJ inválido ‼  [ENTER]=Continua" on the bottom line and returns answerAfterWarning.
rt::Value checkCnpj(const std::string& cnpj, bool warn = true, const rt::Value& answerAfterWarning = false);

// _CPF: true when the 11-digit CPF's check digits match; otherwise alert "CPF Inválido !!!".
bool checkCpf(const std::string& cpf);

// MOD11: the check digit as a one-character text; "" for "".
std::string mod11(std::string_view digits);

// SODIGITO: the digits of the text, and "." and "," when keepSeparators.
std::string onlyDigits(std::string_view text, bool keepSeparators = true);

}  // namespace br
