// ASSOCIATABELA, ISDBSQL, ISDBLETO and the driver's extensions.
#include "lib/config/table_driver.h"

#include <regex>

#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace cfg {

namespace {

// A wildcard pattern ("RI*", "CE?TEM") as a regular expression over the whole name.
std::regex wildcardRegex(std::string_view pattern) {
  // Each "*" becomes ".*" and each "?" becomes "."; the listed metacharacters are escaped and
  // everything else is copied. For example "CE?TEM" becomes "CE.TEM", and regex_match with icase
  // must cover the whole base name.
  std::string re;
  for (char c : pattern) {
    switch (c) {
      case '*': re += ".*"; break;
      case '?': re += '.'; break;
      case '.': case '\\': case '+': case '^': case '$': case '(': case ')': case '[': case ']':
      case '{': case '}': case '|':
        re += '\\';
        re += c;
        break;
      default: re += c;
    }
  }
  return std::regex(re, std::regex::icase);
}

}  // namespace

std::string defaultDriver() { return ts::store().defaultDriver(); }

std::string associateDriver(std::string_view table) {
  std::string driver = defaultDriver();
  // When the default driver equals ts::kDriverName, ignoring case, the rules are never consulted.
  if (rt::upper(driver) == ts::kDriverName) return driver;
  auto rules = rt::variables().getIf("ATABELARDD", 'A');
  // Without an ATABELARDD list the default driver stands.
  if (!rules) return driver;
  // The base name: no folder or drive, nothing from the first ".".
  const std::string trimmed = rt::alltrim(table);
  // For example " C:\dados\rimov.dbf " is trimmed, cut at the file-name start and upper-cased to
  // "RIMOV.DBF", then cut at the first "." to "RIMOV".
  std::string base = rt::upper(trimmed.substr(os::fileNameStart(trimmed)));
  base = base.substr(0, base.find('.'));
  // Rules are tried in order and the first match wins. Entries that are not lists of at least two
  // texts are skipped.
  for (const rt::Value& rule : rules->arr()) {
    if (!rule.isArray() || rule.arr().size() < 2) continue;
    const rt::Value& pattern = rule.arr()[0];
    const rt::Value& ruleDriver = rule.arr()[1];
    if (!pattern.isText() || !ruleDriver.isText()) continue;
    try {
      if (std::regex_match(base, wildcardRegex(rt::alltrim(pattern.text())))) return ruleDriver.text();
    } catch (const std::regex_error&) {
      continue;  // a pattern that is no valid expression matches nothing
    }
  }
  return driver;
}

bool isSqlDriver(std::string_view driver) {
  // An empty name means the default driver. The test is a substring match, so any name containing
  // "SQL" anywhere counts.
  std::string d = driver.empty() ? defaultDriver() : std::string(driver);
  return rt::upper(d).find("SQL") != std::string::npos;
}

bool isLetoDriver(std::string_view driver) {
  std::string d = driver.empty() ? defaultDriver() : std::string(driver);
  return rt::upper(d).find("LETO") != std::string::npos;
}

std::string indexExtension(std::string_view driver) {
  std::string d = rt::upper(driver.empty() ? defaultDriver() : std::string(driver));
  // "CDX" is checked before "NSX". Any other name gets the store's own index extension.
  if (d.find("CDX") != std::string::npos) return ".CDX";
  if (d.find("NSX") != std::string::npos) return ".NSX";
  return std::string(ts::kIndexExtension);
}

namespace {

// A non-text argument becomes empty, which the checks above treat as the default driver.
std::string driverArg(std::span<rt::Value> args, std::size_t n) {
  const rt::Value& v = rt::arg(args, n);
  return v.isText() ? v.text() : std::string();
}

rt::Value associateRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "ASSOCIATABELA");
  return rt::Value(associateDriver(rt::arg(args, 0).textOr("")));
}
rt::Value isSqlRoutine(std::span<rt::Value> args) {
  RT_FRAME("SR_CRV", "ISDBSQL");
  return rt::Value(isSqlDriver(driverArg(args, 0)));
}
rt::Value isLetoRoutine(std::span<rt::Value> args) {
  RT_FRAME("SR_CRV", "ISDBLETO");
  return rt::Value(isLetoDriver(driverArg(args, 0)));
}

const rt::RoutineRegistration kRoutines{
    {"ASSOCIATABELA", associateRoutine}, {"ISDBSQL", isSqlRoutine}, {"ISDBLETO", isLetoRoutine}};

}  // namespace

}  // namespace cfg
