// The parser: tokens to the tree of nodes, one function per rule (the rule written above
// it), binary operators climbed by one loop over the priority table.
#include <string>

#include "platform/expr/build.h"
#include "platform/expr/expr.h"
#include "platform/expr/lexer.h"
#include "platform/runtime/number.h"

namespace expr {

namespace {

// Binary operator priorities, from the loosest. .NOT. sits between .AND. and the relational
// operators: "!a = b" is "!(a = b)", as in the original. Unary minus binds tighter than "^".
constexpr int kNotPriority = 3;
// Zero marks a token that is no binary operator, which stops the loop in binary(). kNotPriority is
// never returned here, since "!" only works as a prefix. In "1 + 2 * 3", binary(0) reads 1, takes
// "+" (5 > 0) and calls binary(5), which reads 2 and takes "*" (6 > 5), giving 1 + (2 * 3).
int priority(Tok t) {
  switch (t) {
    case Tok::Or: return 1;
    case Tok::And: return 2;
    case Tok::Eq: case Tok::EqEq: case Tok::Ne: case Tok::Lt: case Tok::Gt: case Tok::Le: case Tok::Ge:
    case Tok::Dollar:
      return 4;
    case Tok::Plus: case Tok::Minus: return 5;
    case Tok::Star: case Tok::Slash: case Tok::Percent: return 6;
    case Tok::Power: return 7;
    default: return 0;  // not a binary operator
  }
}

bool isAssignOp(Tok t) {
  switch (t) {
    case Tok::Assign: case Tok::PlusAssign: case Tok::MinusAssign: case Tok::StarAssign:
    case Tok::SlashAssign: case Tok::PercentAssign: case Tok::PowerAssign:
      return true;
    default:
      return false;
  }
}

// Thrown by fail() and caught only in parse(), carrying the message and the offset of the token
// being looked at.
struct ParseError {
  std::string what;
  std::size_t offset;
};

// Walks the token vector with pos_, one method per grammar rule; errors leave by exception, depth_
// counts nesting through Nest, and scopes_ holds the parameter names of the blocks being parsed.
class Parser {
 public:
  Parser(std::string_view text, std::vector<Token> tokens) : text_(text), toks_(std::move(tokens)) {}

  // expression := list End
  NodePtr expression() {
    // "" and all-blank text lex to the End token alone, so they fail here.
    if (peek().kind == Tok::End) fail("empty expression");
    NodePtr root = list();
    // Anything left over fails: in "1 2" the error points at the "2".
    if (peek().kind != Tok::End) fail("unexpected \"" + spelling(peek()) + "\"");
    return root;
  }

 private:
  // Adds `levels` to depth_ while the object lives and fails once depth_ passes kMaxNesting, so
  // deeply nested input ends with a ParseError instead of ever deeper recursion.
  class Nest {
   public:
    explicit Nest(Parser& p, int levels = 1) : p_(p), levels_(levels) {
      p_.depth_ += levels_;
      if (p_.depth_ > kMaxNesting) p_.fail("expression nested too deeply");
    }
    ~Nest() { p_.depth_ -= levels_; }

   private:
    Parser& p_;
    int levels_;
  };

  const Token& peek(std::size_t ahead = 0) const {
    std::size_t i = pos_ + ahead;
    // Past the end it returns the last token, the End token of a successful lex, so lookahead
    // never runs off the vector.
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  const Token& next() {
    const Token& t = peek();
    // pos_ never passes the last token, so calling next() again at the end keeps returning End.
    if (pos_ < toks_.size() - 1) ++pos_;
    return t;
  }
  bool accept(Tok k) {
    if (peek().kind != k) return false;
    next();
    return true;
  }
  void expect(Tok k, const char* what) {
    if (!accept(k)) fail(std::string("expected ") + what);
  }
  std::string spelling(const Token& t) const {
    if (t.kind == Tok::End) return "end of text";
    // Cut from the source text, so messages show the token as written, "#" or "<>" and in its own
    // case.
    return std::string(text_.substr(t.offset, t.end - t.offset));
  }
  // The offset is that of the current token, so an error points where parsing stopped.
  [[noreturn]] void fail(std::string what) const { throw ParseError{std::move(what), peek().offset}; }

  // list := assignment { "," assignment }
  NodePtr list() {
    NodePtr first = assignment();
    // A single item comes back as it is; only a comma makes a list node.
    if (peek().kind != Tok::Comma) return first;
    std::vector<NodePtr> items;
    items.push_back(std::move(first));
    while (accept(Tok::Comma)) items.push_back(assignment());
    return build::list(std::move(items));
  }

  // assignment := binary(0) [ (":=" | "+=" | "-=" | "*=" | "/=" | "%=" | "^=") assignment ]
  NodePtr assignment() {
    Nest nest(*this);
    NodePtr target = binary(0);
    if (!isAssignOp(peek().kind)) return target;
    // Checked before the operator is consumed, so "1 := 2" fails at ":=".
    if (!target->assignable()) fail("cannot assign to this");
    Tok op = next().kind;
    // The right side recurses into assignment(), so "a := b := 1" gives b the 1 first and then a.
    return build::assignment(op, std::move(target), assignment());
  }

  // binary(limit) := ( (".NOT." | "!") binary(NOT) | unary ) { op binary(priority(op)) }
  //   taking only the operators whose priority is above `limit`; all are left-associative,
  //   so the operators taken by one loop form a chain evaluated left to right.
  NodePtr binary(int limit) {
    Nest nest(*this);
    NodePtr left;
    // "!" parses its operand with limit 3, which takes relational operators (4) but not .AND. (2):
    // "!a = b" is !(a = b), while "!a .AND. b" is (!a) .AND. b.
    if (accept(Tok::Not))
      left = build::logicalNot(binary(kNotPriority));
    else
      left = unary();
    std::vector<std::pair<Tok, NodePtr>> rest;
    // The right operand binary(priority(op)) takes only tighter operators, so equal ones return
    // here: "1 - 2 - 3" collects (-, 2) and (-, 3) in rest, and "2^3^2" is (2^3)^2, which is 64.
    while (priority(peek().kind) > limit) {
      Tok op = next().kind;
      rest.emplace_back(op, binary(priority(op)));
    }
    if (rest.empty()) return left;
    return build::chain(std::move(left), std::move(rest));
  }

  // unary := ("-" | "+") unary | ("++" | "--") unary | postfix
  NodePtr unary() {
    Nest nest(*this);
    // The minus wraps only unary(), so in "-2^2" the "^" is taken later by binary() over the
    // negation, giving (-2)^2, which is 4.
    if (accept(Tok::Minus)) return build::negation(unary());
    if (accept(Tok::Plus)) return build::unaryPlus(unary());
    if (peek().kind == Tok::Inc || peek().kind == Tok::Dec) {
      int delta = next().kind == Tok::Inc ? 1 : -1;
      NodePtr target = unary();
      // "++5" fails here, as the literal is not assignable.
      if (!target->assignable()) fail("\"++\"/\"--\" needs a variable");
      return build::increment(std::move(target), delta, true);
    }
    return postfix();
  }

  // postfix := primary { "[" assignment { "," assignment } "]" | ":" NAME [ "(" args ")" ]
  //                      | "++" | "--" }
  NodePtr postfix() {
    NodePtr base = primary();
    // levels counts the postfixes chained so far; the Nest at the loop end raises depth_ by that
    // count for a moment, so a long chain such as many sends fails as nested too deeply.
    int levels = 0;
    for (;;) {
      if (accept(Tok::Colon)) {
        // "C:5" and "C::Titular" fail here.
        if (peek().kind != Tok::Name) fail("expected a message name after \":\"");
        std::string message = next().text;
        ++levels;
        Nest nest(*this, levels);
        std::vector<NodePtr> args;
        std::vector<bool> byReference;
        // The flag records whether "()" was written; "C:Voa" and "C:Voa()" both send VOA, as the
        // send tests show.
        bool parentheses = accept(Tok::LParen);
        if (parentheses) arguments(args, byReference);
        base = build::send(std::move(base), std::move(message), std::move(args), std::move(byReference), parentheses);
      } else if (accept(Tok::LBracket)) {
        // Each comma index wraps the previous base, so "A[1, 2]" builds the same nodes as
        // "A[1][2]".
        do {
          ++levels;
          Nest nest(*this, levels);
          base = build::index(std::move(base), assignment());
        } while (accept(Tok::Comma));
        expect(Tok::RBracket, "\"]\"");
      } else if (peek().kind == Tok::Inc || peek().kind == Tok::Dec) {
        if (!base->assignable()) fail("\"++\"/\"--\" needs a variable");
        int delta = next().kind == Tok::Inc ? 1 : -1;
        base = build::increment(std::move(base), delta, false);
        ++levels;
      } else {
        return base;
      }
      Nest nest(*this, levels);  // fails when the chain of postfixes nests too deeply
    }
  }

  // primary := number ["->" aliased] | text | .T. | .F. | NIL | "(" list ")" ["->" aliased]
  //          | "{" [list items] "}" | "{|" [names] "|" [items] "}" | name-forms
  //          | &NAME ["->" aliased] | "&(" list ")"
  NodePtr primary() {
    const Token& t = peek();
    switch (t.kind) {
      case Tok::Number: {
        std::string digits = next().text;
        // Digits followed by "->" name a numeric alias; aliased() turns the kept digits into a
        // number where it needs one.
        if (accept(Tok::Arrow)) return aliased(digits, nullptr);
        return build::literal(rt::Value(rt::readLeadingNumber(digits)));
      }
      case Tok::String:
        return build::literal(rt::Value(next().text));
      case Tok::True:
        next();
        return build::literal(rt::Value(true));
      case Tok::False:
        next();
        return build::literal(rt::Value(false));
      case Tok::LParen: {
        next();
        NodePtr inner = list();
        expect(Tok::RParen, "\")\"");
        if (accept(Tok::Arrow)) return aliased("", std::move(inner));
        return inner;
      }
      case Tok::LBrace:
        // "{" followed by "|" starts a block, anything else an array; "{||}" is a block, since
        // "||" lexes as two Bar tokens.
        return peek(1).kind == Tok::Bar ? block() : array();
      case Tok::Name:
        return named();
      case Tok::Macro: {
        Token m = next();
        // Before "->" the macro variable's value is the alias, with the suffix appended by "+":
        // "&A.B->F" uses A's value plus "B".
        if (accept(Tok::Arrow)) {
          NodePtr alias = build::memvar(m.text);
          if (!m.suffix.empty()) {
            std::vector<std::pair<Tok, NodePtr>> rest;
            rest.emplace_back(Tok::Plus, build::literal(rt::Value(m.suffix)));
            alias = build::chain(std::move(alias), std::move(rest));
          }
          return aliased("", std::move(alias));
        }
        return build::macro(m.text, m.suffix);
      }
      case Tok::MacroParen: {
        next();
        NodePtr inner = list();
        expect(Tok::RParen, "\")\"");
        return build::macroExpression(std::move(inner));
      }
      default:
        fail("unexpected \"" + spelling(t) + "\"");
    }
  }

  // aliased := NAME | "(" list ")"     (after ALIAS->, the alias written or computed)
  NodePtr aliased(const std::string& alias, NodePtr dynamicAlias) {
    if (peek().kind == Tok::Name) {
      std::string field = next().text;
      if (dynamicAlias) return build::dynamicAliasField(std::move(dynamicAlias), std::move(field));
      return build::aliasField(alias, std::move(field));
    }
    if (accept(Tok::LParen)) {
      NodePtr inner = list();
      expect(Tok::RParen, "\")\"");
      if (!dynamicAlias) {
        // A written alias starting with a digit becomes a number and any other a text, so "1->(x)"
        // uses alias 1 and "CLI->(x)" uses "CLI".
        bool number = !alias.empty() && alias[0] >= '0' && alias[0] <= '9';
        dynamicAlias = build::literal(number ? rt::Value(rt::readLeadingNumber(alias)) : rt::Value(alias));
      }
      return build::aliasExpression(std::move(dynamicAlias), std::move(inner));
    }
    fail("expected a field name or \"(\" after \"->\"");
  }

  // name-forms := NAME "(" args ")" | NAME "->" aliased | FIELD "->" NAME | M "->" NAME | NIL | NAME
  NodePtr named() {
    std::string name = next().text;
    if (accept(Tok::LParen)) return callTo(name);
    if (accept(Tok::Arrow)) {
      // FIELD, _FIELD, M and MEMVAR are special only before "->"; anywhere else they are ordinary
      // names.
      if (name == "FIELD" || name == "_FIELD") {
        if (peek().kind != Tok::Name) fail("expected a field name after FIELD->");
        return build::field(next().text);
      }
      if (name == "M" || name == "MEMVAR") {
        if (peek().kind != Tok::Name) fail("expected a variable name after M->");
        return build::memvar(next().text);
      }
      return aliased(name, nullptr);
    }
    // Checked after "(" and "->", so "NIL(" still parses as a call.
    if (name == "NIL") return build::literal(rt::Value());
    // The innermost scope is searched first, so an inner parameter hides an outer one; d counts
    // scopes outward: in "{|a| {|b| a + b}}" the inner a is (1, 0) and b is (0, 0).
    for (std::size_t d = 0; d < scopes_.size(); ++d) {
      const std::vector<std::string>& scope = scopes_[scopes_.size() - 1 - d];
      for (std::size_t i = 0; i < scope.size(); ++i)
        if (scope[i] == name) return build::local(static_cast<int>(d), static_cast<int>(i));
    }
    // Anything that is not a block parameter becomes a name node, resolved only at evaluation.
    return build::name(std::move(name));
  }

  // call := NAME "(" args     arg := empty | "@" NAME | assignment
  //   IIF and IF take the condition and two branches and evaluate only the chosen one.
  NodePtr callTo(const std::string& name) {
    std::vector<NodePtr> args;
    std::vector<bool> byReference;
    arguments(args, byReference);
    if (name == "IIF" || name == "IF") {
      // More than three arguments fails; fewer are padded with nullptr by resize, so "IIF(x, 1)"
      // has a null third branch, and the byReference flags are not passed on.
      if (args.size() > 3) fail(name + "() takes three arguments");
      args.resize(3);
      return build::conditional(std::move(args[0]), std::move(args[1]), std::move(args[2]));
    }
    return build::call(name, std::move(args), std::move(byReference));
  }

  // args := [arg { "," arg }] ")"     (after the "(" of a call or a send)
  void arguments(std::vector<NodePtr>& args, std::vector<bool>& byReference) {
    if (!accept(Tok::RParen)) {
      do {
        // An empty slot becomes nullptr: "F(1,,3)" has three arguments with a null middle, "F(,)"
        // two nulls, and "F()" none.
        if (peek().kind == Tok::Comma || peek().kind == Tok::RParen) {
          args.push_back(nullptr);
          byReference.push_back(false);
        } else if (accept(Tok::At)) {
          if (peek().kind != Tok::Name) fail("expected a variable name after \"@\"");
          // Goes through named(), so the name may resolve to a block parameter or an aliased
          // field; the check below rejects forms such as "@F()".
          NodePtr target = named();
          if (!target->assignable()) fail("\"@\" needs a variable");
          args.push_back(std::move(target));
          byReference.push_back(true);
        } else {
          args.push_back(assignment());
          byReference.push_back(false);
        }
      } while (accept(Tok::Comma));
      expect(Tok::RParen, "\")\"");
    }
  }

  // array := "{" [ [assignment] { "," [assignment] } ] "}"
  NodePtr array() {
    Nest nest(*this);
    // Consumes the "{".
    next();
    std::vector<NodePtr> elements;
    if (!accept(Tok::RBrace)) {
      do {
        // A missing element becomes nullptr: "{1,,3}" has three elements, "{}" none.
        if (peek().kind == Tok::Comma || peek().kind == Tok::RBrace)
          elements.push_back(nullptr);
        else
          elements.push_back(assignment());
      } while (accept(Tok::Comma));
      expect(Tok::RBrace, "\"}\"");
    }
    return build::arrayLiteral(std::move(elements));
  }

  // block := "{" "|" [NAME { "," NAME }] "|" [assignment { "," assignment }] "}"
  NodePtr block() {
    Nest nest(*this);
    // The offset of "{", with the end of "}" below, cuts the block's source text as written, which
    // is how a block shows as "B:{|o| o:Titular + '!'}".
    std::size_t start = next().offset;
    next();  // "|"
    std::vector<std::string> params;
    // A second "|" right away means no parameters.
    if (!accept(Tok::Bar)) {
      do {
        if (peek().kind != Tok::Name) fail("expected a parameter name");
        params.push_back(next().text);
      } while (accept(Tok::Comma));
      expect(Tok::Bar, "\"|\"");
    }
    // The parameters are in scope only while the body is parsed, so named() finds them there and
    // nowhere else.
    scopes_.push_back(params);
    std::vector<NodePtr> body;
    if (peek().kind != Tok::RBrace) {
      do body.push_back(assignment());
      while (accept(Tok::Comma));
    }
    scopes_.pop_back();
    if (peek().kind != Tok::RBrace) fail("expected \"}\"");
    std::size_t end = next().end;
    return build::blockLiteral(static_cast<int>(params.size()), std::move(body),
                               std::string(text_.substr(start, end - start)));
  }

  std::string_view text_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::vector<std::vector<std::string>> scopes_;  // block parameters, innermost last
};

}  // namespace

NodePtr parse(std::string_view text, std::string& error, std::size_t& errorOffset) {
  // A lexing error returns at once with the lexer's message and offset, and the parser never runs.
  LexResult lexed = tokenize(text);
  if (!lexed.ok) {
    error = lexed.error;
    errorOffset = lexed.errorOffset;
    return nullptr;
  }
  Parser parser(text, std::move(lexed.tokens));
  // Only ParseError is caught; every rule failure reaches here through fail().
  try {
    return parser.expression();
  } catch (const ParseError& e) {
    error = e.what;
    errorOffset = e.offset;
    return nullptr;
  }
}

}  // namespace expr
