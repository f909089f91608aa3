// Code page 850 text: Portuguese upper and lower case, comparison, trim and pad, the memo-line
// word wrap, and conversion to and from UTF-8 for terminal output and input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The line break of every text file and log the system writes.
inline constexpr char kCrLf[] = "\r\n";

// Upper/lower case of one code page 850 byte: ASCII letters and the accented Latin letters
// that have a case pair in code page 850 (ç -> Ç, ã -> Ã, é -> É...).
char upperChar(char c);
char lowerChar(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
bool isAlphaChar(char c);  // ASCII and code page 850 accented letters
bool isDigitChar(char c);

// Trims blanks (the original trims only spaces; ALLTRIM also tabs, CR and LF at the ends).
std::string rtrim(std::string_view s);
std::string ltrim(std::string_view s);
std::string alltrim(std::string_view s);
std::string padRight(std::string_view s, std::size_t width, char fill = ' ');  // cut when longer
std::string padLeft(std::string_view s, std::size_t width, char fill = ' ');   // keeps the right end
std::string padCentre(std::string_view s, std::size_t width, char fill = ' ');
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// Text comparison as the = operator does: with exact off, the right operand's length bounds the
// comparison (after right-trimming nothing: "ABC" = "AB" is true, "AB" = "ABC" false, "" matches
// anything). Returns <0, 0, >0 by byte value.
int compareText(std::string_view left, std::string_view right, bool exact);

// Memo-line word wrap: the text split into lines of at most `width` characters. Hard breaks are
// CR LF (or LF alone), soft breaks CHR(141) LF; a line breaks after the last blank that fits,
// a word longer than the width is cut; tabs expand to `tabSize` columns. With `padToWidth`,
// each line is padded with blanks to the width (MEMOLINE's lines).
std::vector<std::string> memoLines(std::string_view text, int width, int tabSize = 4, bool padToWidth = true);

// Code page 850 <-> UTF-8. A UTF-8 character without a code page 850 form becomes "?"; an
// invalid UTF-8 byte is taken as the code page 850 byte it is.
std::string cp850ToUtf8(std::string_view s);
std::string utf8ToCp850(std::string_view s);
// Whether the bytes are strict UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF); ASCII is.
bool isValidUtf8(std::string_view s);
// The Unicode code point of one code page 850 byte (line-drawing glyphs included).
char32_t cp850CodePoint(unsigned char c);

}  // namespace rt
