// The lines of the multi-file picker (LISTARQ), one per file:
//   one blank, the name padded to 12, one blank, the size in 15 characters with "." between
//   thousands, one blank, the date, one blank, the time, one blank, the attributes, one
//   blank, and the mark: a blank, or "¹" when the file is selected.
// Also the DOS-style name masks ("*.*", "*.DBF", "A?.TXT") the pickers list by.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/files.h"

namespace pickers {

inline constexpr char kSelectedMark = '\xFB';  // ¹

// The size with "." between thousands, right-aligned in `width` (wider numbers are kept whole).
std::string groupedNumber(unsigned long long n, std::size_t width);
std::string fileLine(const os::DirEntry& file, bool readOnly);
// The size written in a line (its thousands marks removed).
unsigned long long lineSize(std::string_view line);
bool lineSelected(std::string_view line);
void setLineSelected(std::string& line, bool selected);

// Whether a file name matches a mask: "*" any run, "?" any one character, letters in either
// case; "*.*" matches every name, with or without a dot.
bool nameMatches(std::string_view mask, std::string_view name);

}  // namespace pickers
