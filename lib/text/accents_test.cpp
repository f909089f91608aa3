/*
 * Checks the accent table's rows against code page 850 and UTF-8, then every TROCAACENTO mode,
 * including unknown modes, blank text and trailing blanks. It also round-trips each table byte
 * through Windows-1252 and through the web form, and counts progress calls per character and per
 * row. Finally it calls both registered routine names.
 */
#include "lib/text/accents.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace text {
namespace {

// A one-byte string for any byte value, including those above 0x7F.
std::string byte(unsigned char b) { return std::string(1, static_cast<char>(b)); }

// Rows 37 and 38 repeat characters of earlier rows with mismatched forms; no conversion reaches
// them, so the checks of one row's forms against each other leave them out.
bool shadowed(std::size_t row) { return row == 36 || row == 37; }

TEST(AccentTable, EachRowHoldsOneCharacterInItsForms) {
  auto table = accentTable();
  for (std::size_t r = 0; r < table.size(); ++r) {
    if (shadowed(r)) continue;
    const AccentRow& row = table[r];
    char32_t cp = rt::cp850CodePoint(row.oem);
    // Windows-1252 agrees with Unicode from A0 on, and with ASCII below 80.
    if (cp < 0x80 || row.ansi >= 0xA0) {
      EXPECT_EQ(row.ansi, cp) << "row " << r + 1;
    }
    // HTML named forms are skipped; every other web form must be the UTF-8 of the row's
    // code-page-850 byte.
    if (!row.web.starts_with("&")) {
      EXPECT_EQ(row.web, rt::cp850ToUtf8(byte(row.oem))) << "row " << r + 1;
    }
    EXPECT_LT(static_cast<unsigned char>(row.plain), 0x80) << "row " << r + 1;
    EXPECT_TRUE(cp < 0x80 || rt::isAlphaChar(static_cast<char>(row.oem)) || cp == U'º' || cp == U'ª') << "row " << r + 1;
  }
  // Indices are 0-based: 30 is row 31 (&) and 26 is row 27 (º).
  EXPECT_EQ(table[30].web, "&amp;");
  EXPECT_EQ(table[26].web, "&deg;");
}

TEST(ConvertAccents, EveryMode) {
  struct Case {
    int mode;
    std::string in, out;
  } cases[] = {
      {1, "AÇÃO  "_cp850, "ACAO"},
      {2, "AÇÃO  "_cp850, "A\xC7\xC3O"},
      {1, "Ação é ótima à vista, nº 5ª"_cp850, "Acao e otima a vista, no 5a"},
      {1, "ÀÂÊÎÔÛÜÏÑñäüõÕ"_cp850, "AAEIOUUINnauoO"},
      {1, "─└┘"_cp850, "─└┘"_cp850},  // line drawing is not a letter
      {2, "ação"_cp850, "a\xE7\xE3o"},
      {3, "a\xE7\xE3o \xC0 \xF4nibus", "ação À ônibus"_cp850},
      {4, "A\xC7\xC3O \xC0 VISTA, \xE4\xF1", "ACAO A VISTA, an"},
      {5, "é ç Â ñ Ñ <x>"_cp850, "e\b' c\b, " + byte(0xB6) + " n N IxU"},
      {6, "Pôr <ação> & ª"_cp850, "P\xC3\xB4r &lt;a\xC3\xA7\xC3\xA3o&gt; &amp; \xC2\xAA"},
      {7, "P\xC3\xB4r &lt;a\xC3\xA7\xC3\xA3o&gt; &amp; \xC3\x80 &deg;", "Por <acao> & A o"},
      {8, "P\xC3\xB4r &lt;a\xC3\xA7\xC3\xA3o&gt; &amp; \xC3\x80 &deg;", "Pôr <ação> & À º"_cp850},
      {9, "ação  "_cp850, "ação"_cp850},
      {0, "ação  "_cp850, "ação"_cp850},
      {1, "", ""},
      {1, "   ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(convertAccents(c.in, c.mode), c.out) << "mode " << c.mode << ": " << rt::cp850ToUtf8(c.in);
}

TEST(ConvertAccents, EveryCharacterOfTheTableRoundTrips) {
  std::set<unsigned char> oem, ansi;
  for (const AccentRow& row : accentTable()) {
    oem.insert(row.oem);
    ansi.insert(row.ansi);
  }
  for (unsigned char b : oem) {
    std::string s = byte(b);
    // Each code-page-850 byte of the table must come back unchanged via 1252 and via the web form.
    EXPECT_EQ(convertAccents(convertAccents(s, 2), 3), s) << "OEM " << std::hex << int(b) << " via 1252";
    EXPECT_EQ(convertAccents(convertAccents(s, 6), 8), s) << "OEM " << std::hex << int(b) << " via the web";
    std::string plain = convertAccents(s, 1);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_LT(static_cast<unsigned char>(plain[0]), 0x80) << "OEM " << std::hex << int(b);
    // Going through the web form to plain must match converting straight to plain.
    EXPECT_EQ(convertAccents(convertAccents(s, 6), 7), plain) << "OEM " << std::hex << int(b);
  }
  for (unsigned char b : ansi)
    EXPECT_EQ(convertAccents(convertAccents(byte(b), 3), 2), byte(b)) << "1252 " << std::hex << int(b);
}

TEST(ConvertAccents, ProgressAdvancesPerCharacterOrPerRow) {
  std::size_t calls = 0, lastStep = 0, lastTotal = 0;
  auto progress = [&](std::size_t step, std::size_t total) {
    ++calls;
    lastStep = step;
    lastTotal = total;
  };
  // Trailing blanks are removed before counting, so "abc  " gives three calls with total 3.
  convertAccents("abc  ", 1, progress);
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(lastStep, 3u);
  EXPECT_EQ(lastTotal, 3u);
  calls = 0;
  // Modes 7 and 8 report once per row whatever the text, so a three-letter text still gives
  // kAccentRows calls.
  convertAccents("abc", 7, progress);
  EXPECT_EQ(calls, kAccentRows);
  EXPECT_EQ(lastTotal, kAccentRows);
}

TEST(ConvertAccents, RegisteredUnderBothNames) {
  for (const char* name : {"TROCAACENTO", "TROCAASSENTO"}) {
    EXPECT_EQ(rt::registry().call(name, {rt::Value("São  "_cp850)}).text(), "Sao") << name;
    EXPECT_EQ(rt::registry().call(name, {rt::Value("São"_cp850), rt::Value(2)}).text(), "S\xE3o") << name;
    // A non-text argument comes back unchanged.
    EXPECT_EQ(rt::registry().call(name, {rt::Value(5)}).asInt(), 5) << name;
  }
}

}  // namespace
}  // namespace text
