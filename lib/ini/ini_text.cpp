/*
 * Cuts INI text into lines that end with CR LF and sorts each line into a skipped line, a
 * definition, a line without "=", or a definition whose name is unusable. iniLines only cuts the
 * text, and parseIniLine classifies one line at a time. For its name check, parseIniLine relies on
 * isVariableName and splitElementName, which also accepts list elements such as LISTA[2][3].
 * Nothing here holds state. A caller cuts the text first, then parses each line in turn.
 */
#include "lib/ini/ini_text.h"

#include "platform/runtime/text.h"

namespace ini {

std::vector<std::string> iniLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last CR LF never becomes a line, so "A=1\r\nB" gives only {"A=1"}, and text
  // without any CR LF gives no lines.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.emplace_back(text.substr(start, end - start));
  return lines;
}

// A single NUL anywhere in the text is enough.
bool looksBinary(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool isVariableName(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The loop below checks the first character again, which it always passes, so only the later
  // characters can still fail.
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !digit(c)) return false;
  return true;
}

// On a false return, listName and indexes keep their old contents; they are assigned only once
// every bracket group has parsed.
bool splitElementName(std::string_view name, std::string& listName, std::vector<std::string>& indexes) {
  std::size_t open = name.find('[');
  if (open == std::string_view::npos) return false;
  std::string base = rt::alltrim(name.substr(0, open));
  if (!isVariableName(base)) return false;
  std::vector<std::string> found;
  std::size_t at = open;
  // Past the list name, only blanks and bracket groups may follow, so "LISTA[2]X" fails at the
  // "X".
  while (at < name.size()) {
    if (name[at] == ' ') {
      ++at;
      continue;
    }
    if (name[at] != '[') return false;
    std::size_t close = name.find(']', at);
    if (close == std::string_view::npos) return false;
    std::string index = rt::alltrim(name.substr(at + 1, close - at - 1));
    // A blank index fails, and so does a "[" inside one, as in "LISTA[[2]".
    if (index.empty() || index.find('[') != std::string::npos) return false;
    found.push_back(std::move(index));
    at = close + 1;
  }
  listName = std::move(base);
  indexes = std::move(found);
  return true;
}

IniLine parseIniLine(std::string_view line) {
  IniLine out;
  // These checks come before the type letter, so a leading blank (" CNOME=X") falls to the type
  // test and is skipped.
  if (line.empty() || line[0] == '[' || line.substr(0, 2) == "//") return out;
  char type = rt::upperChar(line[0]);
  if (std::string_view("CDLFNB").find(type) == std::string_view::npos) return out;
  out.type = type;
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    out.kind = LineKind::NoEquals;
    // The name here is all of the line after the type letter, e.g. "Configuracao da loja" gives
    // type C and name "onfiguracao da loja".
    out.name = rt::alltrim(line.substr(1));
    return out;
  }
  out.name = rt::alltrim(line.substr(1, eq - 1));
  // Blanks and any later "=" stay in the value: "F TAXA =1.5=2" gives name "TAXA" and value
  // "1.5=2".
  out.value = std::string(line.substr(eq + 1));
  std::string listName;
  std::vector<std::string> indexes;
  // The split parts are thrown away, because only the name's validity decides the kind here.
  bool valid = isVariableName(out.name) || splitElementName(out.name, listName, indexes);
  out.kind = valid ? LineKind::Definition : LineKind::BadName;
  return out;
}

}  // namespace ini
