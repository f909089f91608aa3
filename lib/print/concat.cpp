// CONCAT: the vertical-bar templates of the printer settings.
#include "lib/print/concat.h"

#include <span>

#include "lib/config/settings_file.h"
#include "lib/errors/error_log.h"
#include "lib/print/quiet_eval.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace lprint {

namespace {

// A line holding only a bar is hidden before scanning, so it stays literal text instead of opening
// an expression; finish restores it.
constexpr std::string_view kBarLine = "\r\n|\r\n";
// Stands for a line holding only a bar while the text is expanded; bytes no template holds.
constexpr std::string_view kBarLinePlaceholder = "\x01\x02\x03";
// The expansion is done before this marker is turned into CR LF, so an expression's value may
// carry it too.
constexpr std::string_view kLineBreakMarker = "@QL@";
constexpr std::string_view kDebugLog = "CONCAT.LOG";

bool alertsOn() {
  // Alerts are on unless MSG_CONCAT exists as a logical and is false; a missing variable or one of
  // another type leaves them on.
  auto v = rt::variables().getIf("MSG_CONCAT", 'L');
  return !(v && !v->logical());
}

// The expression cannot be evaluated: an undefined name or a wrong text.
bool refused(const std::string& expression) {
  const std::string type = expr::typeOf(expression);
  return type == "U" || type == "UE";
}

void showRefusal(const std::string& expression, std::string_view wholeText) {
  const std::string message = "Atençäo;Expressao inválida;"_cp850.str() + expression + ";Verificar configuraçäo \x13"_cp850.str();
  // The second button shows the whole input in another alert.
  if (ui::alertBox(rt::Value(message), std::vector<std::string>{" Ok ", "Mostrar string"}) == 2)
    ui::alertBox(rt::Value(std::string(wholeText)), std::vector<std::string>{"Ok"});
}

rt::Value finish(std::string text) {
  // The placeholder goes back first, then the markers.
  text = rt::replaceAll(text, kBarLinePlaceholder, kBarLine);
  return rt::Value(rt::replaceAll(text, kLineBreakMarker, "\r\n"));
}

}  // namespace

// The text is walked from the left. Text before each bar is copied, the text up to the next bar is
// evaluated, and its value is appended. For example, "Sr. |NOME| ok" with NOME holding "Ana" gives
// "Sr. Ana ok".
rt::Value concat(std::string_view input, const ConcatOptions& options) {
  RT_FRAME("HBCFGCRV", "CONCAT");
  const bool alerts = alertsOn();
  const std::string original = options.trim ? rt::alltrim(input) : std::string(input);
  std::string rest = rt::replaceAll(original, kBarLine, kBarLinePlaceholder);
  std::string result;
  // A rest that is just "|" is kept as literal text. A bar with no closing bar takes all the
  // remaining text as its expression.
  while (rest.find('|') != std::string::npos && rest != "|") {
    const std::size_t open = rest.find('|');
    result += rest.substr(0, open);
    const std::size_t close = rest.find('|', open + 1);
    const std::string expression =
        rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    rest = close == std::string::npos ? std::string() : rest.substr(close + 1);

    // The check runs only with alerts on and no CHKCONCAT variable. A refusal abandons the whole
    // text and returns "".
    if (!rt::variables().exists("CHKCONCAT") && alerts && refused(expression)) {
      showRefusal(expression, original);
      return rt::Value("");
    }
    if (auto debug = rt::variables().getIf("DBGCONCAT", 'L'); debug && debug->logical())
      cfg::memoWrite(kDebugLog, expression);

    QuietResult evaluated = evaluateQuietly(expression);
    rt::Value value = evaluated.value;
    // An evaluation error does not stop the walk. It is alerted if alerts are on, logged, and
    // treated as "".
    if (evaluated.failure) {
      if (alerts) ui::alertBox(rt::Value("Expressão inválida;"_cp850.str() + expression), std::vector<std::string>{"Ok"});
      err::writeErrorLog(*evaluated.failure);
      value = rt::Value("");
    }
    // Empty results, including the "" left by a failure, take emptyValue when one is given.
    if (value.empty() && options.emptyValue) value = *options.emptyValue;

    // Dates use dateToText, nil adds nothing, and other non-text values go through valueToText.
    if (options.convert) {
      if (value.isText()) result += value.text();
      else if (value.isDate()) result += rt::dateToText(value.date());
      else if (!value.isNil()) result += text::valueToText(value);
    } else if (value.isText()) {
      result += value.text();
    } else {
      // Without convert, the first non-text value is returned alone, and the text gathered so far
      // is dropped.
      return value;
    }
  }
  result += rest;
  return finish(std::move(result));
}

namespace {

// CONCAT(text, separator, trim, emptyValue, convert): the separator is accepted and "|" used.
rt::Value concatRoutine(std::span<rt::Value> args) {
  ConcatOptions options;
  // Trim and convert default to true, and argument 1, the separator, is never read.
  options.trim = rt::arg(args, 2).logicalOr(true);
  // A nil emptyValue counts as none given.
  if (args.size() > 3 && !args[3].isNil()) options.emptyValue = args[3];
  options.convert = rt::arg(args, 4).logicalOr(true);
  const rt::Value& text = rt::arg(args, 0);
  // A first argument that is not text comes back unchanged.
  if (!text.isText()) return text;
  return concat(text.text(), options);
}

const rt::RoutineRegistration kRoutines{{"CONCAT", concatRoutine}};

}  // namespace

}  // namespace lprint
