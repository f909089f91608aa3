// The INI file of typed variable definitions, as text: how its lines are cut and what each
// line defines. No files and no variables here; the reader (ini_reader.h) acts on the result.
//
// File format (code page 850 text):
//   - lines end with CR LF; a bare LF does not end a line, and a last line without CR LF is
//     not read (the settings files and the system's other programs read it the same way);
//   - an empty line, a line starting with "[" (section) or "//" (note) is skipped;
//   - any other line is <type letter><name>=<value>: the type letter is the first character
//     (C text, N number, D date, L logical, F number with decimals, B callback; either case),
//     the name is the text from the second character to the first "=" with its blanks trimmed
//     (and any "=" removed), the value is everything after the first "=". A line whose first
//     character is no type letter is skipped.
//   - a name holding "[" designates an element of a list variable: LISTA[2].
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ini {

// The lines of an INI text, each without its CR LF; a last line without CR LF is left out.
std::vector<std::string> iniLines(std::string_view text);

// A text that cannot be an INI file: it holds a NUL byte (an executable, a table, an image).
bool looksBinary(std::string_view text);

enum class LineKind {
  Skipped,     // empty, section, note, or no type letter
  Definition,  // a definition with a valid name
  NoEquals,    // a type letter but no "=": nothing to assign
  BadName,     // the name is not a variable name nor NAME[index]...
};

struct IniLine {
  LineKind kind = LineKind::Skipped;
  char type = 0;      // upper-case type letter: C N D L F B
  std::string name;   // trimmed, as written
  std::string value;  // as written (the C type trims it when assigned)
};

IniLine parseIniLine(std::string_view line);

// A variable name: a letter or "_" followed by letters, digits and "_".
bool isVariableName(std::string_view name);

// NAME[i] or NAME[i][j]...: the list's name and the index texts between the brackets.
// False when `name` is not of that form.
bool splitElementName(std::string_view name, std::string& listName, std::vector<std::string>& indexes);

}  // namespace ini
