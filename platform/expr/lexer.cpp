// Splits expression text into tokens. "[" opens a text literal unless it follows something
// that can be indexed (a name, a closing bracket...), as the original's compiler decides.
#include "platform/expr/lexer.h"

#include <cctype>

namespace expr {

namespace {

// The casts to unsigned char come before the <cctype> calls because passing them a negative char
// (any byte above 127) is undefined.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// Only ASCII digits, whatever the locale, unlike the two tests above.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Folds one byte to upper case; names, macro names and dotted words all go through it.
char up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// After one of these a "[" indexes instead of opening a text.
bool endsOperand(Tok t) {
  // At the start of the text prev is End, so a leading "[" always opens a text; "A[1]" indexes,
  // while "+[1]" is the text 1 because Plus ends no operand.
  switch (t) {
    case Tok::Number: case Tok::String: case Tok::Name: case Tok::True: case Tok::False:
    case Tok::Macro: case Tok::RParen: case Tok::RBracket: case Tok::RBrace:
    case Tok::Inc: case Tok::Dec:
      return true;
    default:
      return false;
  }
}

// ".T.", ".AND."...: the dotted word at `i` (case-insensitive), or End when there is none.
Tok dottedWord(std::string_view s, std::size_t i, std::size_t& len) {
  struct Word { const char* text; Tok tok; };
  static const Word kWords[] = {{".T.", Tok::True},   {".F.", Tok::False},  {".Y.", Tok::True},
                                {".N.", Tok::False},  {".AND.", Tok::And},  {".OR.", Tok::Or},
                                {".NOT.", Tok::Not}};
  for (const Word& w : kWords) {
    std::string_view word(w.text);
    // Skips words longer than the rest of the input, so s[i + k] below never reads past the end; i
    // is always inside s when this is called.
    if (s.size() - i < word.size()) continue;
    bool same = true;
    // Upper-cases the input and compares it with the upper-case table entry, so ".and." and
    // ".And." both give And.
    for (std::size_t k = 0; k < word.size() && same; ++k) same = up(s[i + k]) == word[k];
    if (same) {
      len = word.size();
      return w.tok;
    }
  }
  return Tok::End;
}

struct Op { const char* text; Tok tok; };
// Longest first, so "**" wins over "*" and ":=" is one token.
const Op kOperators[] = {
    {"**=", Tok::PowerAssign}, {"**", Tok::Power}, {":=", Tok::Assign}, {"+=", Tok::PlusAssign},
    {"-=", Tok::MinusAssign}, {"*=", Tok::StarAssign}, {"/=", Tok::SlashAssign},
    {"%=", Tok::PercentAssign}, {"^=", Tok::PowerAssign}, {"++", Tok::Inc}, {"--", Tok::Dec},
    {"->", Tok::Arrow}, {"==", Tok::EqEq}, {"!=", Tok::Ne}, {"<>", Tok::Ne}, {"<=", Tok::Le},
    {">=", Tok::Ge}, {"(", Tok::LParen}, {")", Tok::RParen}, {"]", Tok::RBracket},
    {"{", Tok::LBrace}, {"}", Tok::RBrace}, {",", Tok::Comma}, {"|", Tok::Bar}, {"@", Tok::At},
    {"+", Tok::Plus}, {"-", Tok::Minus}, {"*", Tok::Star}, {"/", Tok::Slash}, {"%", Tok::Percent},
    {"^", Tok::Power}, {"=", Tok::Eq}, {"#", Tok::Ne}, {"<", Tok::Lt}, {">", Tok::Gt},
    {"$", Tok::Dollar}, {"!", Tok::Not}, {":", Tok::Colon},
};

}  // namespace

// The switch gives one spelling to kinds that have several ("<>" for Ne, "^" for Power) and spells
// kinds absent from kOperators; any other kind takes its first kOperators entry, and a kind found
// in neither gives "".
const char* tokenSpelling(Tok t) {
  switch (t) {
    case Tok::And: return ".AND.";
    case Tok::Or: return ".OR.";
    case Tok::Not: return ".NOT.";
    case Tok::Ne: return "<>";
    case Tok::Power: return "^";
    case Tok::LBracket: return "[";
    default: break;
  }
  for (const Op& op : kOperators)
    if (op.tok == t) return op.text;
  return "";
}

LexResult tokenize(std::string_view s) {
  LexResult r;
  // Records the message and offset, drops the tokens gathered so far and returns a copy of r, so a
  // failed result holds no End token.
  auto fail = [&](std::size_t at, std::string what) {
    r.ok = false;
    r.error = std::move(what);
    r.errorOffset = at;
    r.tokens.clear();
    return r;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    Token t;
    t.offset = i;
    // The last token kept decides below whether "[" opens a text or indexes.
    Tok prev = r.tokens.empty() ? Tok::End : r.tokens.back().kind;
    std::size_t len = 0;
    // A number may start with "." when a digit follows, so ".5" is a number while ".T." goes on to
    // the dotted-word branch.
    if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
      std::size_t j = i;
      while (j < s.size() && isDigit(s[j])) ++j;
      // The fraction is taken only when a digit follows the dot: "3.AND.4" lexes as 3, .AND., 4.
      if (j + 1 < s.size() && s[j] == '.' && isDigit(s[j + 1])) {
        ++j;
        while (j < s.size() && isDigit(s[j])) ++j;
      }
      // "12ab" fails here with the offset of the "a".
      if (j < s.size() && isNameStart(s[j]))
        return fail(j, "number followed by a letter");
      t.kind = Tok::Number;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else if (c == '"' || c == '\'' || (c == '[' && !endsOperand(prev))) {
      char close = c == '[' ? ']' : c;
      std::size_t j = s.find(close, i + 1);
      if (j == std::string_view::npos) return fail(i, "text without its closing delimiter");
      t.kind = Tok::String;
      t.text = std::string(s.substr(i + 1, j - i - 1));
      i = j + 1;
    } else if (c == '[') {
      t.kind = Tok::LBracket;
      ++i;
    } else if (c == '.' && (t.kind = dottedWord(s, i, len)) != Tok::End) {
      i += len;
    } else if (isNameStart(c)) {
      std::size_t j = i;
      while (j < s.size() && isNameChar(s[j])) ++j;
      t.kind = Tok::Name;
      for (std::size_t k = i; k < j; ++k) t.text += up(s[k]);
      i = j;
    } else if (c == '&') {
      if (i + 1 < s.size() && s[i + 1] == '(') {
        t.kind = Tok::MacroParen;
        i += 2;
      } else if (i + 1 < s.size() && isNameStart(s[i + 1])) {
        std::size_t j = i + 1;
        while (j < s.size() && isNameChar(s[j])) ++j;
        t.kind = Tok::Macro;
        for (std::size_t k = i + 1; k < j; ++k) t.text += up(s[k]);
        // "&NAME." ends the name; letters right after the "." are glued to its text.
        if (j < s.size() && s[j] == '.' && dottedWord(s, j, len) == Tok::End) {
          // Consumes the "." itself: "&a.b" gives text A and suffix B, while in "&a.and.b" the
          // dotted word keeps its dot, giving a Macro A, And and a Name B.
          ++j;
          std::size_t k = j;
          while (k < s.size() && isNameChar(s[k])) ++k;
          for (std::size_t m = j; m < k; ++m) t.suffix += up(s[m]);
          j = k;
        }
        i = j;
      } else {
        return fail(i, "\"&\" without a name");
      }
    } else {
      // The first kOperators entry matching at i wins; with longer spellings listed first, "**="
      // becomes one token rather than "*", "*", "=".
      for (const Op& op : kOperators) {
        std::string_view o(op.text);
        if (s.substr(i, o.size()) == o) {
          t.kind = op.tok;
          len = o.size();
          break;
        }
      }
      // len still zero means no operator matched, as for ";" or a lone ".".
      if (len == 0) return fail(i, "unexpected character");
      i += len;
    }
    // end is one past the last byte, so text.substr(offset, end - offset) gives the token as
    // written.
    t.end = i;
    r.tokens.push_back(std::move(t));
  }
  // The End token sits at s.size(), so a parse error at it points just past the text.
  Token end;
  end.kind = Tok::End;
  end.offset = end.end = s.size();
  r.tokens.push_back(end);
  return r;
}

}  // namespace expr
