/*
 * Reads, parses, renders and updates the per-table column files of the browse editor.
 * readColumnFile checks that the file exists, its size and that it can be read, then passes the
 * text to parseColumnFile. The parser builds ordered sections of key/value pairs and stops at the
 * first bad line with the content cleared. columnFileText renders a content back with CR LF line
 * ends. saveColumn reads the file, changes the section named by the title-cased heading, and then
 * rewrites the file, removes it, or leaves it alone when the rendered text is unchanged.
 */
#include "lib/table_editor/column_file.h"

#include <algorithm>

#include "lib/config/settings_file.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/text.h"

namespace tabedit {

// Returns the first key that matches exactly. set keeps keys unique, so at most one key can match.
std::optional<std::string> ColumnSection::get(std::string_view key) const {
  for (const auto& [k, v] : keys)
    if (k == key) return v;
  return std::nullopt;
}

// An existing key keeps its position and only its value is replaced. A new key is appended.
// Because the parser stores keys through this method, a key written twice in a section keeps its
// first position and its last value.
void ColumnSection::set(std::string_view key, std::string value) {
  for (auto& [k, v] : keys) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  keys.emplace_back(std::string(key), std::move(value));
}

// The returned pointer points into sections and becomes invalid once sections grows or shrinks.
ColumnSection* ColumnFileContent::find(std::string_view name) {
  for (auto& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

ColumnFileRead parseColumnFile(std::string_view text) {
  ColumnFileRead read;
  // Marks the read as damaged and returns a copy of it with the content cleared, so a damaged read
  // never carries the sections parsed before the bad line.
  auto damage = [&read](int line, std::string reason) {
    read.damaged = true;
    read.badLine = line;
    read.reason = std::move(reason);
    read.content = {};
    return read;
  };
  if (text.find('\0') != std::string_view::npos) return damage(0, "não é um arquivo de texto"_cp850.str());
  int lineNo = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    // Moves past the newline. When the last line has no newline, at goes one past the end and the
    // loop stops.
    at = end + 1;
    ++lineNo;
    // Drops a CR before the LF, so CR LF files and bare LF files read the same.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string line = rt::alltrim(raw);
    // The line is trimmed first, so indented notes and lines holding only blanks are skipped too.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // The check needs a closing bracket and at least three characters. "[A" and "[]" fail here
      // as malformed. "[ ]" passes this check and is caught by the empty-name check below.
      if (line.back() != ']' || line.size() < 3) return damage(lineNo, "seção mal formada"_cp850.str());
      std::string name = rt::alltrim(std::string_view(line).substr(1, line.size() - 2));
      if (name.empty()) return damage(lineNo, "seção sem nome"_cp850.str());
      // Section names are compared as written, so "[A]" twice is damaged but "[A]" and "[a]" are
      // not.
      if (read.content.find(name)) return damage(lineNo, "seção repetida"_cp850.str());
      read.content.sections.push_back({name, {}});
      continue;
    }
    std::size_t eq = line.find('=');
    // eq == 0 rejects a line that begins with '=', which has an empty key. An empty value is
    // allowed.
    if (eq == std::string::npos || eq == 0) return damage(lineNo, "linha sem chave=valor"_cp850.str());
    if (read.content.sections.empty()) return damage(lineNo, "chave fora de seção"_cp850.str());
    // Key and value are split at the first '=' and each is trimmed, so "ORDEM = 3" stores ORDEM
    // with the value 3. Any later '=' stays in the value.
    read.content.sections.back().set(rt::alltrim(std::string_view(line).substr(0, eq)),
                                     rt::alltrim(std::string_view(line).substr(eq + 1)));
  }
  return read;
}

// Every section, the last included, is followed by a blank line. Notes are not written. An empty
// content gives an empty string.
std::string columnFileText(const ColumnFileContent& content) {
  std::string out;
  for (const auto& s : content.sections) {
    out += "[" + s.name + "]\r\n";
    for (const auto& [k, v] : s.keys) out += k + "=" + v + "\r\n";
    out += "\r\n";
  }
  return out;
}

// Only a blank or a point starts a new word, so "QTDE*2" becomes "Qtde*2". Each character is cased
// on its own and replaced in place, which keeps the length.
std::string titleCase(std::string_view heading) {
  std::string out(heading);
  bool wordStart = true;
  for (char& c : out) {
    if (c == ' ' || c == '.') {
      wordStart = true;
      continue;
    }
    std::string one(1, c);
    c = (wordStart ? rt::upper(one) : rt::lower(one))[0];
    wordStart = false;
  }
  return out;
}

// The TM test runs on the trimmed, upper-cased alias, so "tm1" also gets no file.
std::string defaultColumnFile(std::string_view alias) {
  std::string a = rt::alltrim(alias);
  if (a.empty() || rt::upper(a).starts_with("TM")) return "";
  return "TB" + a + ".SYS";
}

ColumnFileRead readColumnFile(std::string_view file) {
  ColumnFileRead read;
  // An absent file gives an empty, undamaged read, which saveColumn then adds to.
  if (!os::exists(file)) return read;
  auto size = os::fileSize(file);
  // A size that cannot be taken, or a file that is too large, is reported without a line number
  // (badLine stays 0).
  if (!size) {
    read.damaged = true;
    read.reason = "não pode ser lido"_cp850.str();
    return read;
  }
  if (size.value() > kColumnFileLimit) {
    read.damaged = true;
    read.reason = "grande demais para um arquivo de colunas";
    return read;
  }
  std::string text;
  if (!cfg::fmemoRead(file, text)) {
    read.damaged = true;
    read.reason = "não pode ser lido"_cp850.str();
    return read;
  }
  return parseColumnFile(text);
}

// With a line number, the reason is prefixed by "linha N: ". The ';' characters split the message
// into the alert box's rows.
std::string damagedColumnFileMessage(std::string_view file, const ColumnFileRead& read) {
  std::string where = read.badLine > 0 ? "linha " + std::to_string(read.badLine) + ": " : "";
  return "Arquivo de colunas "_cp850.str() + std::string(file) + " danificado;(" + where + read.reason +
         ");As colunas dele não foram usadas nem alteradas."_cp850.str();
}

bool saveColumn(std::string_view file, std::string_view heading, std::optional<std::string> expression,
                std::optional<int> position) {
  RT_FRAME("DBEDITA", "TBSAVE");
  if (file.empty()) return false;
  const std::string name = titleCase(rt::alltrim(heading));
  ColumnFileRead read = readColumnFile(file);
  // A damaged file is reported and nothing is written.
  if (read.damaged) {
    ui::alertBox(rt::Value(damagedColumnFileMessage(file, read)));
    return false;
  }
  ColumnFileContent content = read.content;
  const bool hasExpression = expression && !rt::alltrim(*expression).empty();
  // With neither a non-blank expression nor a position, the heading's section is removed if it
  // exists.
  if (!hasExpression && !position) {
    auto& s = content.sections;
    s.erase(std::remove_if(s.begin(), s.end(), [&](const ColumnSection& c) { return c.name == name; }), s.end());
  } else if (ColumnSection* section = content.find(name)) {
    if (position) section->set(kOrderKey, std::to_string(*position));
  } else if (hasExpression) {
    content.sections.push_back(
        {name, {{kOrderKey, std::to_string(position.value_or(1))}, {kFieldKey, rt::alltrim(*expression)}}});
  }
  // The comparison uses rendered text, so notes or bare LF line ends on disk do not count as a
  // change. A missing file with nothing to add goes on to the removal below.
  if (columnFileText(content) == columnFileText(read.content) && os::exists(file)) return true;
  // A failed removal still counts as success when the file is gone afterwards.
  if (content.empty()) return os::remove(file).isOk() || !os::exists(file);
  return cfg::memoWrite(file, columnFileText(content));
}

}  // namespace tabedit
