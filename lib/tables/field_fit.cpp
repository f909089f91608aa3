// X_TO_X: a value fitted to a field of the current work area, as import routines and forms
// store what they read.
#include "lib/tables/field_fit.h"

#include "lib/text/value_parse.h"
#include "lib/text/value_text.h"
#include "lib/text/accents.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr int kWindowsAccentsMode = 4;  // Windows-1252 accented letters become unaccented

// The value a nil argument stands for: spaces to the field length, zero with the field's decimals,
// an empty date, false, or an empty memo. Any other type gives nil.
rt::Value emptyValueOf(const ts::FieldSpec& f) {
  switch (f.type) {
    case 'C': return rt::Value(std::string(static_cast<std::size_t>(f.length), ' '));
    case 'N': return rt::Value(rt::Number(0, f.decimals));
    case 'D': return rt::Value(rt::Date());
    case 'L': return rt::Value(false);
    case 'M': return rt::Value::memo("");
    default: return {};
  }
}

}  // namespace

// Without a current area, or with a field that is neither a valid position nor a known name, the
// value comes back as given, nil included.
rt::Value fitToField(const rt::Value& field, const rt::Value& valueArg, bool upperCase) {
  RT_FRAME("LIBTAB", "X_TO_X");
  ts::WorkArea* area = ts::store().area();
  if (!area) return valueArg;
  int pos = 0;
  if (field.isNumber())
    pos = static_cast<int>(field.asInt());
  else if (field.isText())
    pos = area->fieldPos(rt::alltrim(field.text()));
  // Positions count from 1. A name lookup that finds nothing ends here too, as FALTA in the test
  // shows.
  if (pos < 1 || pos > area->fieldCount()) return valueArg;
  const ts::FieldSpec& spec = area->structure()[static_cast<std::size_t>(pos - 1)];
  const rt::Value value = valueArg.isNil() ? emptyValueOf(spec) : valueArg;
  switch (spec.type) {
    case 'C': {
      std::string text = text::valueToText(value);
      // Each line break becomes one space, so "a\r\nb" keeps its width and pads to "a  b  ".
      for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
      // Accents are converted before padding, and padRight also cuts: "abcdefgh" in a 6-wide field
      // gives "abcdef". Upper-casing comes last.
      text = rt::padRight(text::convertAccents(text, kWindowsAccentsMode), static_cast<std::size_t>(spec.length));
      return rt::Value(upperCase ? rt::upper(text) : text);
    }
    case 'N': return text::convertValue(value);
    case 'D':
      if (value.isDate()) return value;
      // A non-date value is read as a date from its text form, under the current date format.
      return rt::Value(rt::textToDate(value.isText() ? value.text() : text::valueToText(value)));
    // Logical, memo and any other field types get the value unchanged.
    default: return value;
  }
}

namespace {

// A missing third argument means no upper-casing.
rt::Value xToX(std::span<rt::Value> args) {
  return fitToField(rt::arg(args, 0), rt::arg(args, 1), rt::arg(args, 2).logicalOr(false));
}

const rt::RoutineRegistration kRoutines{{"X_TO_X", xToX}};

}  // namespace

}  // namespace tables
