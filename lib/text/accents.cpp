#include "lib/text/accents.h"

#include <array>
#include <optional>

#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace text {

namespace {

// The 41 rows, in the order the conversions try them (the first matching row wins).
//
// Corrections to the table as the system first shipped it, each because its bytes turned one
// character into another or into invalid UTF-8:
// - web forms that were not the UTF-8 bytes of their character are (rows 17, 19-21, 24-26,
//   28, 29, 32, 33, 40, 41: Â was written as the bytes of "ö", ô as those of "õ", Î as C3 D7...);
// - Windows-1252 bytes of ä, ñ and Ñ (rows 32, 40, 41) were 84, A4 and A5 ("„", "¤", "¥");
// - row 39 had the bytes of À the wrong way round (1252 B7, code page 850 C0), which turned
//   the line-drawing "└" into "A" and left À itself unconverted.
// Rows 37 and 38 are kept as shipped; every form of theirs is met first by an earlier row.
// The printer column is kept as shipped (it follows the printers' national character sets).
constexpr std::array<AccentRow, kAccentRows> kRows{{
    {0xC3, 0xC7, 'A', "\xC3\x83", "|"},      // 1  Ã
    {0xD5, 0xE5, 'O', "\xC3\x95", " "},      // 2  Õ
    {0xE3, 0xC6, 'a', "\xC3\xA3", "|"},      // 3  ã
    {0xF5, 0xE4, 'o', "\xC3\xB5", " "},      // 4  õ
    {0xC1, 0xB5, 'A', "\xC3\x81", " "},      // 5  Á
    {0xC9, 0x90, 'E', "\xC3\x89", "E\b'"},   // 6  É
    {0xCD, 0xD6, 'I', "\xC3\x8D", " "},      // 7  Í
    {0xD3, 0xE0, 'O', "\xC3\x93", " "},      // 8  Ó
    {0xDA, 0xE9, 'U', "\xC3\x9A", " "},      // 9  Ú
    {0xE1, 0xA0, 'a', "\xC3\xA1", "a\b'"},   // 10 á
    {0xE9, 0x82, 'e', "\xC3\xA9", "e\b'"},   // 11 é
    {0xED, 0xA1, 'i', "\xC3\xAD", "i\b'"},   // 12 í
    {0xF3, 0xA2, 'o', "\xC3\xB3", "o\b'"},   // 13 ó
    {0xFA, 0xA3, 'u', "\xC3\xBA", "u\b'"},   // 14 ú
    {0xE7, 0x87, 'c', "\xC3\xA7", "c\b,"},   // 15 ç
    {0xC7, 0x80, 'C', "\xC3\x87", "C\b,"},   // 16 Ç
    {0xC2, 0xB6, 'A', "\xC3\x82", "\xB6"},   // 17 Â
    {0xCA, 0xD2, 'E', "\xC3\x8A", "\xD2"},   // 18 Ê
    {0xCE, 0xD7, 'I', "\xC3\x8E", "\xD7"},   // 19 Î
    {0xD4, 0xE2, 'O', "\xC3\x94", "\xE2"},   // 20 Ô
    {0xDB, 0xEA, 'U', "\xC3\x9B", "\xEA"},   // 21 Û
    {0xE2, 0x83, 'a', "\xC3\xA2", "\x83"},   // 22 â
    {0xEA, 0x88, 'e', "\xC3\xAA", "\x88"},   // 23 ê
    {0xEE, 0x8C, 'i', "\xC3\xAE", "\x8C"},   // 24 î
    {0xF4, 0x93, 'o', "\xC3\xB4", "\x93"},   // 25 ô
    {0xFB, 0x96, 'u', "\xC3\xBB", "\x96"},   // 26 û
    {0xBA, 0xA7, 'o', "&deg;", "\xA7"},      // 27 º
    {0xAA, 0xA6, 'a', "\xC2\xAA", "\xA6"},   // 28 ª
    {0xFC, 0x81, 'u', "\xC3\xBC", "\x81"},   // 29 ü
    {0xE0, 0x85, 'a', "\xC3\xA0", "\x85"},   // 30 à
    {0x26, 0x26, '&', "&amp;", "&"},         // 31 &
    {0xE4, 0x84, 'a', "\xC3\xA4", "a"},      // 32 ä
    {0xCF, 0xD8, 'I', "\xC3\x8F", " "},      // 33 Ï
    {0x3C, 0x3C, '<', "&lt;", "I"},          // 34 <
    {0x3E, 0x3E, '>', "&gt;", "U"},          // 35 >
    {0xDC, 0x9A, 'U', "\xC3\x9C", "O"},      // 36 Ü
    {0xE2, 0x83, 'a', "\xC3\x94", "A"},      // 37 â (shadowed by 22 and 20)
    {0xF4, 0xC7, 'A', "\xC3\x82", "n"},      // 38 Ã (shadowed by 25, 1 and 17)
    {0xC0, 0xB7, 'A', "\xC3\x80", "N"},      // 39 À
    {0xF1, 0xA4, 'n', "\xC3\xB1", ""},       // 40 ñ (no overstrike form)
    {0xD1, 0xA5, 'N', "\xC3\x91", ""},       // 41 Ñ (no overstrike form)
}};

// The target form of a row in a mode; rows without an overstrike form print their plain letter.
std::string targetOf(const AccentRow& row, AccentMode mode) {
  switch (mode) {
    case AccentMode::OemToPlain:
    case AccentMode::AnsiToPlain:
    case AccentMode::WebToPlain: return std::string(1, row.plain);
    case AccentMode::OemToAnsi: return std::string(1, static_cast<char>(row.ansi));
    case AccentMode::AnsiToOem:
    case AccentMode::WebToOem: return std::string(1, static_cast<char>(row.oem));
    case AccentMode::OemToPrinter: return row.printer.empty() ? std::string(1, row.plain) : std::string(row.printer);
    case AccentMode::OemToWeb: return std::string(row.web);
  }
  return {};
}

bool fromAnsi(AccentMode mode) { return mode == AccentMode::AnsiToOem || mode == AccentMode::AnsiToPlain; }

}  // namespace

std::span<const AccentRow, kAccentRows> accentTable() { return kRows; }

std::string convertAccents(std::string_view text, int mode, const AccentProgress& progress) {
  std::string trimmed = rt::rtrim(text);
  if (mode < 1 || mode > 8) return trimmed;
  auto m = static_cast<AccentMode>(mode);

  if (m == AccentMode::WebToPlain || m == AccentMode::WebToOem) {
    for (std::size_t r = 0; r < kRows.size(); ++r) {
      trimmed = rt::replaceAll(trimmed, kRows[r].web, targetOf(kRows[r], m));
      if (progress) progress(r + 1, kRows.size());
    }
    return trimmed;
  }

  // Character by character: the first row whose source byte matches gives the target.
  std::array<std::optional<std::string>, 256> target;
  for (const AccentRow& row : kRows) {
    unsigned char source = fromAnsi(m) ? row.ansi : row.oem;
    if (!target[source]) target[source] = targetOf(row, m);
  }
  std::string out;
  out.reserve(trimmed.size() + trimmed.size() / 2);
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const auto& t = target[static_cast<unsigned char>(trimmed[i])];
    if (t) out += *t;
    else out += trimmed[i];
    if (progress) progress(i + 1, trimmed.size());
  }
  return out;
}

namespace {

// TROCAACENTO(text, mode, show progress): the progress bar is drawn between a save and a
// restore of the whole screen, when the dialog routines are linked.
rt::Value convertAccentsRoutine(std::span<rt::Value> args) {
  RT_FRAME("HBWINCRV", "TROCAACENTO");
  const rt::Value& text = rt::arg(args, 0);
  if (!text.isText()) return text;
  int mode = static_cast<int>(rt::arg(args, 1).intOr(1));
  bool showProgress = rt::arg(args, 2).logicalOr(false);
  auto& reg = rt::registry();
  if (!showProgress || !reg.has("PROGBAR")) return rt::Value(convertAccents(text.text(), mode));
  rt::Value saved = reg.has("GT") ? reg.call("GT") : rt::Value();
  std::string out = convertAccents(text.text(), mode, [&](std::size_t step, std::size_t total) {
    reg.call("PROGBAR", {rt::Value(static_cast<unsigned long>(step)), rt::Value(static_cast<unsigned long>(total))});
  });
  if (reg.has("RT")) reg.call("RT", {saved});
  return rt::Value(std::move(out));
}

const rt::RoutineRegistration kRegistration{
    {"TROCAACENTO", convertAccentsRoutine},
    {"TROCAASSENTO", convertAccentsRoutine},
};

}  // namespace

}  // namespace text
