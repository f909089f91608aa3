// The lexer of the expression language: expression text in, a list of tokens out.
//
// Tokens keep their byte offset in the text, so the parser can cut a block's source text out
// of the expression and say where a syntax error is. Names are upper-cased here once (the
// language is case-insensitive); texts keep their bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace expr {

enum class Tok {
  End,
  Number,    // text: the digits as written
  String,    // text: the contents without delimiters
  Name,      // text: upper case
  True,      // .T. .Y.
  False,     // .F. .N.
  Macro,     // &NAME or &NAME.suffix: text = NAME, suffix = the letters right after the "."
  MacroParen,  // "&(" : the parser reads the expression and the ")"
  // Punctuation and operators.
  LParen, RParen, LBracket, RBracket, LBrace, RBrace, Comma, Bar, Arrow, At,
  Colon,  // obj:message
  Plus, Minus, Star, Slash, Percent, Power,  // Power: ^ or **
  Eq, EqEq, Ne, Lt, Gt, Le, Ge, Dollar,       // Ne: != <> #
  And, Or, Not,                               // .AND. .OR. .NOT. and !
  Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, PowerAssign,
  Inc, Dec,
};

struct Token {
  Tok kind = Tok::End;
  std::string text;
  std::string suffix;
  std::size_t offset = 0;  // of the first byte
  std::size_t end = 0;     // one past the last byte
};

struct LexResult {
  std::vector<Token> tokens;  // ends with Tok::End when ok
  bool ok = true;
  std::string error;          // what is wrong, when !ok
  std::size_t errorOffset = 0;
};

LexResult tokenize(std::string_view text);

// The operator as written in messages ("+", ".AND."...).
const char* tokenSpelling(Tok t);

}  // namespace expr
