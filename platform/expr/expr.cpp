// The public face of the expression language: compile, evaluate, TYPE(), macro expansion,
// blocks from text; and the compiler installed for the table store's keys and filters.
#include "platform/expr/expr.h"

#include <cctype>

#include "platform/expr/nodes.h"
#include "platform/expr/raise.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/variables.h"

namespace expr {

// Parse reports failure with a null root, filling error and the 0-based offset; the message gets a
// 1-based position, so offset 16 becomes "at character 17". The Program keeps its own copy of the
// text, so source() outlives the caller's view.
std::shared_ptr<const Program> compileProgram(std::string_view text, std::string& error) {
  std::size_t offset = 0;
  NodePtr root = parse(text, error, offset);
  if (!root) {
    error += " at character " + std::to_string(offset + 1);
    return nullptr;
  }
  return std::make_shared<const Program>(std::string(text), std::move(root));
}

Expression::Expression(std::shared_ptr<const Program> program) : program_(std::move(program)) {}

const std::string& Expression::source() const {
  // A static empty string, so the returned reference stays valid for an expression without a
  // program.
  static const std::string kNone;
  return program_ ? program_->source() : kNone;
}

rt::Value Expression::eval() const { return program_ ? program_->run() : rt::Value(); }

rt::Result<Expression> tryCompile(std::string_view text) {
  std::string error;
  std::shared_ptr<const Program> p = compileProgram(text, error);
  if (!p) return rt::Status::error(rt::Status::Kind::InvalidArgument, 0, error);
  return Expression(std::move(p));
}

Expression compile(std::string_view text) {
  std::string error;
  std::shared_ptr<const Program> p = compileProgram(text, error);
  if (!p) {
    // The handler's answer is not used: after a syntax error compile() gives the empty expression,
    // which evaluates to nil.
    raiseSyntax(text, error);
    return Expression();
  }
  return Expression(std::move(p));
}

rt::Value evaluate(std::string_view text) {
  std::string error;
  std::shared_ptr<const Program> p = compileProgram(text, error);
  // Unlike compile(), the value raiseSyntax returns (the handler's substitute, else nil) is the
  // result.
  if (!p) return raiseSyntax(text, error);
  return p->run();
}

namespace {

// Thrown by typeOf's own handler to stop the evaluation at the first failure.
struct TypeCheckFailed {
  bool undefined;
};

}  // namespace

std::string typeOf(std::string_view text) {
  std::string error;
  std::shared_ptr<const Program> p = compileProgram(text, error);
  if (!p) return "UE";
  // The handler installed here replaces the caller's for the whole run: a zero divisor is answered
  // with 0, so "1/0" types as "N"; any other record throws out of the run at once, undefined names
  // giving "U" and every other failure "UE".
  rt::ErrorHandler previous = rt::installErrorHandler([](rt::ErrorRecord& e) -> rt::HandlerAnswer {
    if (e.genCode == static_cast<int>(rt::ErrorCode::ZeroDivisor)) return rt::HandlerAnswer::substitute(rt::Value(0));
    bool undefined = e.genCode == static_cast<int>(rt::ErrorCode::NoVariable) ||
                     e.genCode == static_cast<int>(rt::ErrorCode::UndefinedRoutine) ||
                     e.genCode == static_cast<int>(rt::ErrorCode::NoAlias);
    throw TypeCheckFailed{undefined};
  });
  std::string result;
  try {
    rt::Value v = p->run();
    // A nil result types as "U", as the text NIL does.
    result = v.isNil() ? "U" : std::string(1, v.typeLetter());
  } catch (const TypeCheckFailed& f) {
    result = f.undefined ? "U" : "UE";
  } catch (...) {
    // Restores the caller's handler before letting any other exception through, so it is back on
    // every path.
    rt::installErrorHandler(std::move(previous));
    throw;
  }
  rt::installErrorHandler(std::move(previous));
  return result;
}

std::string expandMacros(std::string_view text) {
  auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Only "&" followed by a letter or underscore starts a name; "x&" or a trailing "&" is copied
    // as it is.
    if (c != '&' || i + 1 >= text.size() || !(std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_')) {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && nameChar(text[j])) ++j;
    // The lookup asks for type 'C', so a numeric variable such as NUM is left as "&NUM".
    std::optional<rt::Value> v = rt::variables().getIf(text.substr(i + 1, j - i - 1), 'C');
    if (!v) {
      // An unknown name is copied with its "&", and a following "." is kept.
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    out += v->text();
    // One "." is consumed only after a replacement: "&CN.DE" with CN = "QT" gives "QTDE".
    if (j < text.size() && text[j] == '.') ++j;
    i = j;
  }
  return out;
}

rt::Value makeBlock(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
  std::size_t e = text.size();
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string_view body = text.substr(b, e - b);
  std::string source;
  // A literal is "{" then optional blanks then "|", so "{ | | 1 }" counts.
  bool literal = body.size() >= 2 && body[0] == '{';
  if (literal) {
    std::size_t k = 1;
    while (k < body.size() && (body[k] == ' ' || body[k] == '\t')) ++k;
    literal = k < body.size() && body[k] == '|';
  }
  // A literal keeps its trimmed text; other text is wrapped untrimmed, "X + 1" giving "{|| X +
  // 1}".
  source = literal ? std::string(body) : "{|| " + std::string(text) + "}";
  std::string error;
  std::shared_ptr<const Program> p = compileProgram(source, error);
  if (!p) {
    raiseSyntax(text, error);
    return rt::Value();
  }
  // Running the program evaluates the block literal into a block value; the body runs only later
  // through evalBlock.
  rt::Value v = p->run();
  if (!v.isBlock()) {  // "{|| 1} + 1" and the like: an expression that is not one block
    raiseSyntax(text, "not a block");
    return rt::Value();
  }
  return v;
}

rt::Value evalBlock(const rt::Value& block, std::span<rt::Value> args) {
  // The handler's substitute, if any, becomes EVAL's result.
  if (!block.isBlock()) return raiseArgument(subcode::kFunctionArgument, "EVAL", {block});
  rt::BlockRef b = block.blockRef();  // the block stays alive while it runs
  return b->body(args);
}

namespace {

// The table store compiles index keys and filters through this.
struct InstallCompiler {
  // Runs during static initialization, so loading this module is enough to make the table store
  // compile keys and filters here.
  InstallCompiler() {
    rt::installExpressionCompiler([](std::string_view text) -> rt::CompiledExpression {
      Expression e = compile(text);
      // compile() has already raised the syntax error; the empty CompiledExpression tells the
      // caller the text failed.
      if (!e.valid()) return {};
      // The lambda holds a copy of the Expression, sharing its tree, so the function stays usable
      // after e goes out of scope.
      return [e]() { return e.eval(); };
    });
  }
};
const InstallCompiler kInstallCompiler;

}  // namespace

}  // namespace expr
