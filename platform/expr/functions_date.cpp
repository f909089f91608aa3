// Date and time functions: DATE TIME SECONDS DAY MONTH YEAR DOW CDOW CMONTH DTOC CTOD DTOS STOD.
// Day and month names follow the language setting (Portuguese, the system's, unless changed).
#include "platform/expr/builtins.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace expr {

namespace {

using rt::Value;

// When Language holds no text, "PT" is used, so Portuguese is the default. Any setting whose
// upper-cased text starts with PT selects Portuguese, and anything else selects English.
bool portuguese() { return rt::upper(rt::settings().get(rt::SetId::Language).textOr("PT")).starts_with("PT"); }

// The position in the week runs from 1 for Sunday to 7 for Saturday, in the order of both tables.
// Any other value gives an empty name, as CDOW of an empty date does in the tests. The language is
// read again on each call, so a change to the setting takes effect at once.
std::string dayName(int dow) {
  // The _cp850 literals keep the accented names in the code page the tests compare them against.
  static const std::string kPt[] = {"Domingo"_cp850,      "Segunda-feira"_cp850, "Terça-feira"_cp850,
                                    "Quarta-feira"_cp850, "Quinta-feira"_cp850,  "Sexta-feira"_cp850,
                                    "Sábado"_cp850};
  static const char* const kEn[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  if (dow < 1 || dow > 7) return "";
  return portuguese() ? kPt[dow - 1] : kEn[dow - 1];
}

// The month runs from 1 to 12 and indexes both tables. Any other value gives an empty name, and
// the language is read on each call, as in dayName.
std::string monthName(int month) {
  static const std::string kPt[] = {"Janeiro"_cp850, "Fevereiro"_cp850, "Março"_cp850,    "Abril"_cp850,
                                    "Maio"_cp850,    "Junho"_cp850,     "Julho"_cp850,    "Agosto"_cp850,
                                    "Setembro"_cp850, "Outubro"_cp850,  "Novembro"_cp850, "Dezembro"_cp850};
  static const char* const kEn[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
  if (month < 1 || month > 12) return "";
  return portuguese() ? kPt[month - 1] : kEn[month - 1];
}

Value dateFn(std::span<Value>) { return Value(rt::Date::today()); }
Value timeFn(std::span<Value>) { return Value(rt::timeText()); }
Value secondsFn(std::span<Value>) {
  // The result keeps two decimals, so the seconds since midnight carry hundredths.
  double s = rt::secondsSinceMidnight();
  return Value(rt::Number(s, 2));
}
// An empty date gives 0 rather than whatever its parts hold, so YEAR(STOD('')) is 0 in the tests.
Value dayFn(std::span<Value> a) { return Value(a[0].date().isEmpty() ? 0 : a[0].date().day()); }
Value monthFn(std::span<Value> a) { return Value(a[0].date().isEmpty() ? 0 : a[0].date().month()); }
Value yearFn(std::span<Value> a) { return Value(a[0].date().isEmpty() ? 0 : a[0].date().year()); }
Value dowFn(std::span<Value> a) { return Value(a[0].date().dayOfWeek()); }
Value cdowFn(std::span<Value> a) { return Value(dayName(a[0].date().dayOfWeek())); }
// The empty date is tested here before monthName sees its month, so CMONTH of an empty date is an
// empty text.
Value cmonthFn(std::span<Value> a) { return Value(a[0].date().isEmpty() ? std::string() : monthName(a[0].date().month())); }
Value dtocFn(std::span<Value> a) { return Value(rt::dateToText(a[0].date())); }
Value ctodFn(std::span<Value> a) { return Value(rt::textToDate(a[0].text())); }
Value dtosFn(std::span<Value> a) { return Value(a[0].date().toDtos()); }
// When the argument is left out, STOD gives the empty date. A text that is not a real date, such
// as '20230229', also comes back empty, whose DTOS is eight blanks in the tests.
Value stodFn(std::span<Value> a) { return Value(given(a, 0) ? rt::Date::fromDtos(a[0].text()) : rt::Date()); }

// Each entry pairs a function name and its argument signature with its routine. Lower-case letters
// in a signature mark arguments that given() checks for.
const Builtin kDateFunctions[] = {
    {"DATE", "", 1099, dateFn},
    {"TIME", "", 1099, timeFn},
    {"SECONDS", "", 1099, secondsFn},
    {"DAY", "D", 1114, dayFn},
    {"MONTH", "D", 1113, monthFn},
    {"YEAR", "D", 1112, yearFn},
    {"DOW", "D", 1115, dowFn},
    {"CDOW", "D", 1117, cdowFn},
    {"CMONTH", "D", 1116, cmonthFn},
    {"DTOC", "D", 1118, dtocFn},
    {"CTOD", "C", 1119, ctodFn},
    {"DTOS", "D", 1120, dtosFn},
    {"STOD", "c", 1099, stodFn},
};
// The object is built during static initialisation from the table above.
const BuiltinRegistration kRegisterDate(kDateFunctions);

}  // namespace

}  // namespace expr
