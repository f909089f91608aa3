// IIF IF EVAL EMPTY VALTYPE TYPE DESCEND GETENV FILE.
// IIF and IF written in an expression are compiled so only the chosen branch is evaluated;
// the registered routines serve callers that call them by name with evaluated arguments.
#include "platform/expr/builtins.h"
#include "platform/expr/expr.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace expr {

namespace {

using rt::Value;

Value iifFn(std::span<Value> a) {
  return a[0].logical() ? rt::arg(a, 1) : rt::arg(a, 2);
}

Value evalFn(std::span<Value> a) { return evalBlock(a[0], a.subspan(1)); }

Value emptyFn(std::span<Value> a) { return Value(rt::arg(a, 0).empty()); }

Value valtypeFn(std::span<Value> a) { return Value(std::string(1, rt::arg(a, 0).typeLetter())); }

Value typeFn(std::span<Value> a) { return Value(typeOf(a[0].text())); }

// DESCEND: a key that sorts the other way: texts byte by byte (256 - c), numbers negated,
// dates as negated day numbers, logicals inverted.
Value descendFn(std::span<Value> a) {
  const Value& v = rt::arg(a, 0);
  if (v.isText()) {
    std::string out = v.text();
    for (char& c : out) c = static_cast<char>((256 - static_cast<unsigned char>(c)) & 0xFF);
    return Value(std::move(out));
  }
  if (v.isNumber()) return Value(rt::Number(-v.asDouble(), v.num().decimals));
  if (v.isDate()) return Value(rt::Number::whole(-static_cast<double>(v.date().dayNumber())));
  if (v.isLogical()) return Value(!v.logical());
  return Value();
}

Value getenvFn(std::span<Value> a) { return Value(os::environment(a[0].text()).value_or(std::string())); }

// FILE(name): whether a file matches the name, which may hold the wildcards * and ?. Names
// are matched without regard to case, as on the system's original file systems; a name
// without a folder is looked for in the current folder, then SET DEFAULT, then SET PATH.
bool wildMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || rt::upperChar(pattern[p]) == rt::upperChar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool matchIn(std::string_view folder, const std::string& pattern) {
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  if (!wild && os::isRegularFile(os::joinPath(folder, pattern))) return true;
  auto entries = os::listFolder(folder.empty() ? std::string_view(".") : folder, true);
  if (!entries) return false;
  for (const os::DirEntry& e : entries.value())
    if (!e.isFolder && wildMatch(pattern, e.name) && os::isRegularFile(os::joinPath(folder, e.name))) return true;
  return false;
}

Value fileFn(std::span<Value> a) {
  // In the host's form: both separators understood, a drive letter dropped.
  const std::string name = os::hostPath(rt::rtrim(a[0].text()));
  if (name.empty()) return Value(false);
  const os::PathParts parts = os::splitPath(name);
  const std::string pattern = parts.fileName();
  if (pattern.empty()) return Value(false);
  if (!parts.folder.empty()) return Value(matchIn(parts.folder, pattern));
  if (matchIn("", pattern)) return Value(true);
  std::string folders = rt::settings().defaultFolder() + ";" + rt::settings().path();
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find_first_of(";,", start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = rt::alltrim(folders.substr(start, end - start));
    for (char& c : folder)
      if (c == '\\') c = '/';
    if (!folder.empty() && matchIn(folder, pattern)) return Value(true);
    start = end + 1;
  }
  return Value(false);
}

const Builtin kMiscFunctions[] = {
    {"IIF", "L * *", 1066, iifFn},
    {"IF", "L * *", 1066, iifFn},
    {"EVAL", "B", 1004, evalFn},
    {"EMPTY", "*", 1099, emptyFn},
    {"VALTYPE", "*", 1099, valtypeFn},
    {"TYPE", "C", 1121, typeFn},
    {"DESCEND", "*", 1099, descendFn},
    {"GETENV", "C", 1099, getenvFn},
    {"FILE", "C", 1099, fileFn},
};
const BuiltinRegistration kRegisterMisc(kMiscFunctions);

}  // namespace

}  // namespace expr
