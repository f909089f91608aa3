/*
 * RETELEM turns an option code into that option's text. A number or decimal text from 1 to the
 * item count picks the item, and any other code gives a default of blanks as long as the template
 * item, or "" when trimming. A list of codes is handled by recursion: the default comes first,
 * then each code's text, joined by ", ".
 */
#include "lib/widgets/option_codes.h"

#include "lib/text/value_text.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace widgets {

namespace {

// The default result. For example, template item 1 = "Sim" gives three blanks, and an out-of-range
// template, a non-text template or a non-array list gives "".
std::string blankOf(const rt::Value& items, int templateItem, bool trim) {
  if (trim || !items.isArray()) return "";
  const auto& list = items.arr();
  if (templateItem < 1 || templateItem > static_cast<int>(list.size())) return "";
  const rt::Value& t = list[static_cast<std::size_t>(templateItem - 1)];
  return std::string(t.isText() ? t.text().size() : 0, ' ');
}

}  // namespace

rt::Value optionForCode(const rt::Value& items, const rt::Value& code, int templateItem, bool trim) {
  std::string dflt = blankOf(items, templateItem, trim);
  if (code.isArray()) {
    // Without trimming the blanks come first, so {1, 2} over {"Sim", …} yields "   Sim, …".
    std::string out = dflt;
    bool first = true;
    for (const rt::Value& c : code.arr()) {
      rt::Value one = optionForCode(items, c, templateItem, trim);
      if (!first) out += ", ";
      // Non-text items, such as numbers, are turned into text so they can be joined.
      out += one.isText() ? one.text() : text::valueToText(one);
      first = false;
    }
    return rt::Value(out);
  }
  long long n = 0;
  if (code.isNumber()) n = code.asInt();
  else if (code.isText()) n = static_cast<long long>(text::trimmedTextToNumber(code.text()).value);
  if (!items.isArray() || n < 1 || n > static_cast<long long>(items.arr().size())) return rt::Value(dflt);
  const rt::Value& item = items.arr()[static_cast<std::size_t>(n - 1)];
  if (trim && item.isText()) return rt::Value(rt::alltrim(item.text()));
  // The item is returned unchanged, so a non-text item keeps its type.
  return item;
}

namespace {

using rt::arg;

const rt::RoutineRegistration kRegistration{
    {"RETELEM",
     [](std::span<rt::Value> a) {
       // Template item 1 and no trimming when the arguments are omitted.
       return optionForCode(arg(a, 0), arg(a, 1), static_cast<int>(arg(a, 2).intOr(1)), arg(a, 3).logicalOr(false));
     }},
};

}  // namespace

}  // namespace widgets
