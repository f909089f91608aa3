// The settings text as READMEMO reads it and PUTMEMO rewrites it (no files here).
#include <string>
#include <string_view>
#include <vector>

#include "lib/config/settings_file.h"
#include "platform/runtime/text.h"

namespace cfg {

namespace {

using rt::kCrLf;
constexpr std::string_view kEofMark = "\x1A";
// PUTMEMO rewraps the old text at this width before rewriting it.
constexpr int kRewrapWidth = 254;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && rt::upper(a) == rt::upper(b);
}

// "[" + the section name without any "[" or "]" + "]".
std::string sectionHeader(std::string_view section) {
  std::string name;
  for (char c : section)
    if (c != '[' && c != ']') name += c;
  return "[" + name + "]";
}

// The key of a line: the text before the first "=", the whole line when it has none.
std::string_view lineKey(std::string_view line) { return line.substr(0, line.find('=')); }

bool isLeadingJunk(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Leading blanks, tabs and line breaks and trailing blanks removed.
std::string trimForRewrite(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && isLeadingJunk(s[b])) ++b;
  std::size_t e = s.size();
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::optional<std::string> findSetting(std::string_view text, const SettingKey& key) {
  const bool withSection = !key.section.empty();
  const std::string header = withSection ? rt::upper(sectionHeader(key.section)) : std::string();
  const std::string wanted = rt::upper(key.name);
  bool inside = !withSection;
  std::size_t pos = 0;
  // Only lines ended by CR LF are seen; a bare LF stays inside its line.
  for (std::size_t end; (end = text.find(kCrLf, pos)) != std::string_view::npos; pos = end + std::string_view(kCrLf).size()) {
    std::string_view line = text.substr(pos, end - pos);
    if (withSection) {
      if (line.size() >= header.size() && rt::upper(line.substr(0, header.size())) == header)
        inside = true;
      else if (!line.empty() && line.front() == '[')
        inside = false;
    }
    if (!inside) continue;
    std::string_view k = lineKey(line);
    if (k.size() == wanted.size() && rt::upper(k) == wanted) {
      std::size_t eq = line.find('=');
      return rt::rtrim(eq == std::string_view::npos ? line : line.substr(eq + 1));
    }
  }
  return std::nullopt;
}

std::optional<std::string> putSetting(std::string_view oldText, const SettingKey& key, std::string_view value,
                                      bool erase) {
  const bool withSection = !key.section.empty();
  const std::string header = withSection ? rt::upper(sectionHeader(key.section)) : std::string();
  const std::string newValue = rt::rtrim(value);

  std::vector<std::string> lines;
  for (const std::string& l : rt::memoLines(oldText, kRewrapWidth, 4, false)) lines.push_back(trimForRewrite(l));

  std::string out;
  out.reserve(oldText.size() + key.name.size() + value.size() + 16);
  auto copyLine = [&](const std::string& line) {
    if (line == kEofMark) return;  // the old end-of-file mark is dropped on rewrite
    out += line;
    out += kCrLf;
  };

  std::size_t i = 0;
  const std::size_t n = lines.size();
  if (withSection) {
    while (i < n && !sameIgnoringCase(lines[i], header)) copyLine(lines[i++]);
    if (i == n) {
      out += kCrLf;
      out += header;
      out += kCrLf;
    }
  }

  bool matched = false;
  for (; i < n; ++i) {
    const std::string& line = lines[i];
    if (withSection && !line.empty() && line.front() == '[' && !sameIgnoringCase(line, header)) break;
    if (sameIgnoringCase(lineKey(line), key.name)) {
      matched = true;
      if (erase) continue;  // the line disappears, leaving no blank line behind
      // The stored value is everything after the first "=": a value that itself holds "="
      // must compare whole, or "A=b=c" would be taken as already holding "b".
      std::size_t eq = line.find('=');
      std::string_view stored = eq == std::string::npos ? std::string_view() : std::string_view(line).substr(eq + 1);
      if (stored == newValue) return std::nullopt;
      out += key.name + "=" + newValue;
      out += kCrLf;
      continue;
    }
    copyLine(line);
  }
  if (!matched && !erase) {
    out += key.name + "=" + std::string(value);
    out += kCrLf;
  }
  for (; i < n; ++i) copyLine(lines[i]);

  return trimForRewrite(out);
}

}  // namespace cfg
