// The accent table: 41 characters, each in five forms (Windows-1252 byte, code page 850 byte,
// plain ASCII letter, web form, printer overstrike), and TROCAACENTO, which moves a text from
// one form to another.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace text {

struct AccentRow {
  unsigned char ansi;        // Windows-1252
  unsigned char oem;         // code page 850
  char plain;                // ASCII replacement
  std::string_view web;      // UTF-8 bytes or an HTML named character
  std::string_view printer;  // overstrike form (letter, backspace, accent); empty when none
};

inline constexpr std::size_t kAccentRows = 41;
std::span<const AccentRow, kAccentRows> accentTable();

// Modes of TROCAACENTO (source form -> target form).
enum class AccentMode : int {
  OemToPlain = 1,  // the default
  OemToAnsi = 2,
  AnsiToOem = 3,
  AnsiToPlain = 4,
  OemToPrinter = 5,
  OemToWeb = 6,
  WebToPlain = 7,  // text replacement, row by row
  WebToOem = 8,    // text replacement, row by row
};

// Called with (step, total) as the conversion advances: once per character in modes 1 to 6,
// once per row in modes 7 and 8.
using AccentProgress = std::function<void(std::size_t step, std::size_t total)>;

// TROCAACENTO / TROCAASSENTO: trailing blanks removed, then each character (modes 1-6) or each
// web form (modes 7, 8) replaced by its target form. Any other mode only trims.
std::string convertAccents(std::string_view text, int mode = 1, const AccentProgress& progress = {});

}  // namespace text
