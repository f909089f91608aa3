// The column file of the table browse editor: the columns a user added to the browse of a
// table, kept per table as a small INI file (by default "TB" + alias + ".SYS").
//
//   [Diferenca Fob]            one section per added column, named by its heading in title case
//   ORDEM=8                    the column's position in the browse, decimal text
//   CAMPO=_RetDif(Qtde, ...)   the field name or expression text that gives the column's value
//                              (a blank line after each section)
//
// Lines end with CR LF (a bare LF is read too). There is no default section: a key before the
// first section, or a line that is neither a section, a key=value, a note (";" or "#") nor
// blank, makes the file damaged, and a damaged file is never written over. Keys are compared
// as written (case-sensitive); the sections keep the order of the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabedit {

struct ColumnSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;  // in the file's order

  // The value of `key` (exact case); nullopt when the section has none.
  std::optional<std::string> get(std::string_view key) const;
  void set(std::string_view key, std::string value);
};

struct ColumnFileContent {
  std::vector<ColumnSection> sections;

  ColumnSection* find(std::string_view name);
  bool empty() const { return sections.empty(); }
};

// What was read: the content, or why the text is not a column file (the line number, 1-based,
// and what is wrong with it).
struct ColumnFileRead {
  ColumnFileContent content;
  bool damaged = false;
  int badLine = 0;
  std::string reason;
};

inline constexpr const char* kOrderKey = "ORDEM";
inline constexpr const char* kFieldKey = "CAMPO";
// A column file larger than this is not one of ours (a table or a program saved by mistake).
inline constexpr std::size_t kColumnFileLimit = 1u << 20;

ColumnFileRead parseColumnFile(std::string_view text);
std::string columnFileText(const ColumnFileContent& content);

// The heading as the column file names its section: the first letter of every word upper
// case, the rest lower case, words separated by blanks or points; the length kept.
std::string titleCase(std::string_view heading);

// The column file of a browse over `alias`: "TB" + alias + ".SYS"; "" for aliases beginning
// with "TM" (temporary tables keep no columns).
std::string defaultColumnFile(std::string_view alias);

// Reads a column file from disk. An absent or empty file is an empty content; a file that
// cannot be read, or is larger than kColumnFileLimit, is damaged.
ColumnFileRead readColumnFile(std::string_view file);

// The message that tells the user a column file is damaged.
std::string damagedColumnFileMessage(std::string_view file, const ColumnFileRead& read);

// TBSAVE(file, heading, expression, position): with neither expression nor position, removes
// the heading's section; with the section present, sets its ORDEM to the position; otherwise,
// with an expression, adds a section with ORDEM and CAMPO. The file is then replaced by the
// new content (a new file renamed over the old one), or removed when nothing is left. A damaged
// file is left as it is and reported in the alert box. False when nothing was written.
bool saveColumn(std::string_view file, std::string_view heading, std::optional<std::string> expression,
                std::optional<int> position);

}  // namespace tabedit
