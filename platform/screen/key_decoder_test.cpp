/*
 * Tests drive KeyDecoder as a caller would: feed bytes, call next() until it gives nullopt, and
 * flush when the input stops. The table test flushes right after feeding, so a lone ESC or a cut
 * sequence comes out as separate keys. The waiting test feeds the bytes piece by piece without
 * flushing and checks that partial sequences and half UTF-8 characters stay pending. The mouse
 * test checks the event keys and the position of the last report.
 */
#include "platform/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/cp850_literal.h"
#include "platform/screen/keys.h"

namespace scr {
namespace {

std::vector<int> decodeAll(std::string_view bytes, bool alt) {
  KeyDecoder d(alt);
  d.feed(bytes);
  // Flushing before draining decides a trailing lone ESC or cut sequence; without it an input of
  // just "\x1b" would give no key at all.
  d.flush();
  std::vector<int> out;
  while (auto k = d.next()) out.push_back(*k);
  return out;
}

std::string show(std::string_view bytes) {
  std::string s;
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    // Control and non-ASCII bytes are written as \x plus their decimal value, so ESC shows as
    // "\x27 " and the failure message stays printable.
    if (u < 0x20 || u >= 0x7F) s += "\\x" + std::to_string(u) + " ";
    else s += c;
  }
  return s;
}

TEST(KeyDecoder, TerminalBytesBecomeKeyCodes) {
  struct Case {
    std::string bytes;
    bool alt;
    std::vector<int> keys;
  } cases[] = {
      {"S", false, {'S'}},
      {"SS", false, {'S', 'S'}},
      {"\r", false, {key::kEnter}},
      {"\n", false, {key::kCtrlEnter}},
      {"\t", false, {key::kTab}},
      {"\x7f", false, {key::kBackspace}},
      {"\x1b", false, {key::kEsc}},
      {"\x1b[A", false, {key::kUp}},
      {"\x1b[B", false, {key::kDown}},
      {"\x1b[C", false, {key::kRight}},
      {"\x1b[D", false, {key::kLeft}},
      {"\x1bOC", false, {key::kRight}},
      {"\x1b[H", false, {key::kHome}},
      {"\x1b[F", false, {key::kEnd}},
      {"\x1b[1~", false, {key::kHome}},
      {"\x1b[4~", false, {key::kEnd}},
      {"\x1b[2~", false, {key::kIns}},
      {"\x1b[3~", false, {key::kDel}},
      {"\x1b[5~", false, {key::kPgUp}},
      {"\x1b[6~", false, {key::kPgDn}},
      {"\x1bOP", false, {key::kF1}},
      {"\x1bOS", false, {key::f(4)}},
      {"\x1b[15~", false, {key::f(5)}},
      {"\x1b[21~", false, {key::f(10)}},
      {"\x1b[23~", false, {key::kF11}},
      {"\x1b[24~", false, {key::kF12}},
      {"\x1b[1;3P", false, {key::kAltF1}},
      {"\x1b[15;5~", false, {key::ctrlF(5)}},
      {"\x1b[1;2Q", false, {key::shiftF(2)}},
      {"\x1b[1;5C", false, {key::kCtrlRight}},
      {"\x1b[1;5D", false, {key::kCtrlLeft}},
      {"\x1b[1;5H", false, {key::kCtrlHome}},
      {"\x1b[5;5~", false, {key::kCtrlPgUp}},
      {"\x1b[1;3A", false, {key::kAltUp}},
      {"\x1b[Z", false, {key::kShiftTab}},
      {"\xc3\xa3", false, {0xC6}},              // ã in UTF-8 -> code page 850
      {"\xc3\x87\x41", false, {0x80, 'A'}},     // Ç then A
      {"\xe2\x94\x80", false, {0xC4}},          // ─
      {"\xff", false, {0xFF}},                  // not UTF-8: the byte itself
      {"\x1bs", false, {key::kEsc, 's'}},       // piped input: ESC is always Esc
      {"\x1bs", true, {key::kAltS}},            // terminal: Alt+S
      {"\x1bS", true, {key::kAltS}},
      {"\x1b" "1", true, {key::altDigit('1')}},
      {"\x1b\r", true, {key::kAltEnter}},
      {"\x1b\x1b", true, {key::kEsc, key::kEsc}},
      {"\x1b[1;", false, {key::kEsc, '[', '1', ';'}},  // a cut sequence
      {"\x1b[99~x", false, {'x'}},                     // an unknown key is dropped
  };
  // Each case gets a fresh decoder from decodeAll, so no case's leftover bytes or alt setting
  // reach the next.
  for (const auto& c : cases) EXPECT_EQ(decodeAll(c.bytes, c.alt), c.keys) << show(c.bytes) << " alt=" << c.alt;
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  KeyDecoder d;
  d.feed("\x1b");
  // Without a flush the lone ESC may still start a sequence, so no key comes yet and the byte
  // stays pending.
  EXPECT_FALSE(d.next().has_value());
  EXPECT_TRUE(d.hasPartial());
  d.feed("[");
  EXPECT_FALSE(d.next().has_value());
  // "C" completes ESC [ C as Right, while \xc3 opens a two-byte UTF-8 character that waits for its
  // second byte.
  d.feed("C\xc3");
  EXPECT_EQ(d.next(), key::kRight);
  EXPECT_FALSE(d.next().has_value());  // half a UTF-8 character
  d.feed("\xa7");
  EXPECT_EQ(d.next(), 0x87);  // ç
  EXPECT_FALSE(d.hasPartial());
}

TEST(KeyDecoder, MouseReportsGiveEventsAndPosition) {
  KeyDecoder d;
  d.feed("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;3;4M\x1b[<35;7;8M");
  EXPECT_EQ(d.next(), key::kLeftDown);
  EXPECT_EQ(d.next(), key::kLeftUp);
  EXPECT_EQ(d.next(), key::kRightDown);
  EXPECT_EQ(d.next(), key::kMouseMove);
  // The last report has x 7 and y 8, counted from 1; the decoder keeps them 0-based, so the row is
  // 8 - 1 = 7 and the column is 7 - 1 = 6.
  EXPECT_EQ(d.mouseRow(), 7);
  EXPECT_EQ(d.mouseCol(), 6);
}

}  // namespace
}  // namespace scr
