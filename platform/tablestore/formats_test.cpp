// Codecs of the three formats: field forms both ways, header checks, structure limits, NTX keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/tablestore/dbf_format.h"
#include "platform/tablestore/ntx_format.h"

namespace ts {
namespace {

// One encoding case: a field description, the value to encode, and the exact bytes expected.
struct FieldCase {
  FieldSpec spec;
  rt::Value value;
  std::string bytes;
};

// The cases cover truncation of C fields, N values rounded to the field's decimals (1.005 becomes
// "1.01", -25.5 becomes "-25.50"), 123456 in width 4 turning into asterisks, and an empty date
// written as blanks.
TEST(DbfFieldCodec, EncodesAndDecodesEachType) {
  const FieldCase cases[] = {
      {{"C", 'C', 5, 0}, rt::Value("ab"), "ab   "},
      {{"C", 'C', 3, 0}, rt::Value("abcdef"), "abc"},
      {{"N", 'N', 8, 2}, rt::Value(rt::Number(7.25, 2)), "    7.25"},
      {{"N", 'N', 8, 2}, rt::Value(rt::Number(-25.5, 1)), "  -25.50"},
      {{"N", 'N', 5, 0}, rt::Value(0), "    0"},
      {{"N", 'N', 6, 2}, rt::Value(rt::Number(1.005, 3)), "  1.01"},
      {{"N", 'N', 4, 0}, rt::Value(123456), "****"},
      {{"D", 'D', 8, 0}, rt::Value(rt::Date::fromYmd(2026, 2, 28)), "20260228"},
      {{"D", 'D', 8, 0}, rt::Value(rt::Date()), "        "},
      {{"L", 'L', 1, 0}, rt::Value(true), "T"},
      {{"L", 'L', 1, 0}, rt::Value(false), "F"},
  };
  for (const FieldCase& c : cases) {
    // The buffer is prefilled with '?', so any byte that encodeField leaves unwritten shows up in
    // the comparison.
    std::string out(static_cast<std::size_t>(c.spec.length), '?');
    ASSERT_TRUE(dbf::encodeField(c.spec, c.value, out.data())) << c.spec.type << " " << c.bytes;
    EXPECT_EQ(out, c.bytes) << "encoding for " << c.spec.type << c.spec.length;
  }
}

// These cases check decoding tolerance: blank or asterisk N fields and "0.0" read as 0, leading
// NULs are skipped, a zero or NUL date is empty, '?' and blank mean false, 'y' means true, and
// NULs in C fields read as blanks.
TEST(DbfFieldCodec, ReadsWhatOtherWritersLeave) {
  struct ReadCase {
    FieldSpec spec;
    std::string bytes;
    rt::Value expected;
  };
  const ReadCase cases[] = {
      {{"N", 'N', 8, 2}, "   -7.25", rt::Value(rt::Number(-7.25, 2))},
      {{"N", 'N', 5, 0}, "     ", rt::Value(0)},
      {{"N", 'N', 5, 0}, std::string("\0\0\0 1", 5), rt::Value(1)},
      {{"N", 'N', 5, 2}, "*****", rt::Value(0)},
      {{"N", 'N', 5, 0}, "  0.0", rt::Value(0)},
      {{"D", 'D', 8, 0}, "00000000", rt::Value(rt::Date())},
      {{"D", 'D', 8, 0}, std::string(8, '\0'), rt::Value(rt::Date())},
      {{"D", 'D', 8, 0}, "20240229", rt::Value(rt::Date::fromYmd(2024, 2, 29))},
      {{"L", 'L', 1, 0}, "?", rt::Value(false)},
      {{"L", 'L', 1, 0}, "y", rt::Value(true)},
      {{"L", 'L', 1, 0}, " ", rt::Value(false)},
      {{"C", 'C', 3, 0}, std::string("a\0\0", 3), rt::Value("a  ")},
  };
  for (const ReadCase& c : cases) {
    rt::Value v = dbf::decodeField(c.spec, c.bytes);
    ASSERT_EQ(v.kind(), c.expected.kind()) << c.bytes;
    // Numbers are compared by value only, and other kinds with sameAs.
    if (v.isNumber()) {
      EXPECT_DOUBLE_EQ(v.num().value, c.expected.num().value) << c.bytes;
    }
    else EXPECT_TRUE(v.sameAs(c.expected)) << "'" << c.bytes << "'";
  }
  // A decoded Number carries the field's width and decimals, not just its value.
  rt::Value n = dbf::decodeField({"N", 'N', 8, 2}, "    1.50");
  EXPECT_EQ(n.num().decimals, 2);
  EXPECT_EQ(n.num().width, 8);
}

// Each type returns a failed status for a value of another kind.
TEST(DbfFieldCodec, WrongKindIsRefused) {
  char out[10];
  EXPECT_FALSE(dbf::encodeField({"N", 'N', 5, 0}, rt::Value("x"), out));
  EXPECT_FALSE(dbf::encodeField({"D", 'D', 8, 0}, rt::Value(1), out));
  EXPECT_FALSE(dbf::encodeField({"L", 'L', 1, 0}, rt::Value("T"), out));
  EXPECT_FALSE(dbf::encodeField({"C", 'C', 5, 0}, rt::Value(true), out));
}

// A memo block number is 10 characters, right-aligned, and 0 maps to ten blanks and back.
TEST(DbfFieldCodec, MemoBlockNumbers) {
  char out[10];
  dbf::encodeMemoBlock(1234, out);
  EXPECT_EQ(std::string(out, 10), "      1234");
  EXPECT_EQ(dbf::decodeMemoBlock("      1234"), 1234u);
  dbf::encodeMemoBlock(0, out);
  EXPECT_EQ(std::string(out, 10), std::string(10, ' '));
  EXPECT_EQ(dbf::decodeMemoBlock(std::string(10, ' ')), 0u);
  EXPECT_EQ(dbf::decodeMemoBlock("99999999999"), 0u);  // past 32 bits: no memo, not a wrap-around
}

TEST(DbfStructure, RefusesWhatTheFormatCannotHold) {
  struct Case {
    TableStructure s;
    bool ok;
    const char* why;
  };
  // With 2047 one-byte L fields the record length is 2048, which is within limits, so only the
  // field count is wrong.
  TableStructure many;
  for (int i = 0; i < dbf::kMaxFields + 1; ++i) many.push_back({"F" + std::to_string(i), 'L', 1, 0});
  TableStructure wide;
  // 300 fields of width 250 make a 75001-byte record, past the 65535 limit, while the field count
  // stays within its limit.
  for (int i = 0; i < 300; ++i) wide.push_back({"F" + std::to_string(i), 'C', 250, 0});
  const Case cases[] = {
      {{{"CODIGO", 'C', 10, 0}, {"VALOR", 'N', 12, 2}, {"DATA", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"OBS", 'M', 10, 0}}, true, "valid"},
      {{{"CODIGO", 'C', 0, 0}}, false, "width 0"},
      {{{"NOMEMUITOLONGO", 'C', 5, 0}}, false, "name over 10"},
      {{{"A B", 'C', 5, 0}}, false, "blank in name"},
      {{{"A", 'C', 5, 0}, {"a", 'C', 5, 0}}, false, "duplicate"},
      {{{"A", 'X', 5, 0}}, false, "unknown type"},
      {{{"A", 'D', 10, 0}}, false, "date width"},
      {{{"A", 'N', 21, 0}}, false, "numeric width"},
      {{{"A", 'N', 5, 4}}, false, "decimals"},
      {{}, false, "no fields"},
      {many, false, "too many fields"},
      {wide, false, "record too long"},
  };
  // Only whether each case passes or fails is checked.
  for (const Case& c : cases) EXPECT_EQ(dbf::validateStructure(c.s).isOk(), c.ok) << c.why;
}

// Builds a table of C4 and N5.1 fields: the header is 32 + 64 + 1 = 97 bytes, and each record is
// 10 bytes (' ' flag, "abcd", "  1.5"). The count is patched in because encodeNewHeader describes
// an empty table.
std::string validTable(std::uint32_t count) {
  TableStructure s{{"NOME", 'C', 4, 0}, {"VALOR", 'N', 5, 1}};
  std::string h = dbf::encodeNewHeader(s, 2026, 1, 2);
  dbf::putU32(h.data() + dbf::kOffCount, count);
  for (std::uint32_t i = 0; i < count; ++i) h += " abcd  1.5";
  h += '\x1A';
  return h;
}

TEST(DbfHeader, DecodesCanonicalAndPaddedHeaders) {
  std::string t = validTable(2);
  auto h = dbf::decodeHeader(t, t.size(), "T");
  ASSERT_TRUE(h) << h.status().message();
  EXPECT_EQ(h->count, 2u);
  EXPECT_EQ(h->recordLength, 10);
  ASSERT_EQ(h->fields.size(), 2u);
  EXPECT_EQ(h->fields[1].spec, (FieldSpec{"VALOR", 'N', 5, 1}));
  // VALOR starts at 5, after the 1-byte flag and the 4 bytes of NOME.
  EXPECT_EQ(h->fields[1].offset, 5u);
  EXPECT_EQ(h->year, 2026);
  // Without the 0x1A, and with a header padded past the terminator.
  std::string noMark = t.substr(0, t.size() - 1);
  EXPECT_TRUE(dbf::decodeHeader(noMark, noMark.size(), "T"));
  std::string padded = t;
  // Inserts 31 zero bytes after the terminator at 97 and sets the header length to 128.
  padded.insert(dbf::kHeaderSize + 2 * dbf::kDescriptorSize + 1, std::string(31, '\0'));
  dbf::putU16(padded.data() + dbf::kOffHeaderLength, static_cast<std::uint16_t>(dbf::kHeaderSize + 2 * dbf::kDescriptorSize + 32));
  auto p = dbf::decodeHeader(padded, padded.size(), "T");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->fields.size(), 2u);
}

// What real writers leave after the descriptors, and records past the count: legal variation
// that must read as the same table, never as damage.
TEST(DbfHeader, AcceptsWhatRealWritersLeave) {
  // At 96 the two descriptors end, which is where the terminator sits.
  const std::size_t end = dbf::kHeaderSize + 2 * dbf::kDescriptorSize;  // where the terminator sits
  const std::string t = validTable(2);
  // `withTail` replaces the single terminator byte with `tail` and sets the header length to
  // match, so the records begin right after it.
  auto withTail = [&](const std::string& tail) {
    std::string v = t.substr(0, end) + tail + t.substr(end + 1);
    dbf::putU16(v.data() + dbf::kOffHeaderLength, static_cast<std::uint16_t>(end + tail.size()));
    return v;
  };
  // The file holds two records while the count says 1. The count must win.
  std::string pastCount = t;
  dbf::putU32(pastCount.data() + dbf::kOffCount, 1);
  const struct {
    const char* what;
    std::string bytes;
    std::uint32_t count;
  } cases[] = {
      {"no terminator", withTail(""), 2},
      {"terminator written as 0", withTail(std::string(1, '\0')), 2},
      {"terminator and a 0", withTail("\r" + std::string(1, '\0')), 2},
      {"terminator and 263 bytes of padding", withTail("\r" + std::string(263, '\0')), 2},
      {"no end mark", t.substr(0, t.size() - 1), 2},
      {"records past the count", pastCount, 1},
  };
  for (const auto& c : cases) {
    auto h = dbf::decodeHeader(c.bytes, c.bytes.size(), "T");
    ASSERT_TRUE(h) << c.what << ": " << h.status().message();
    EXPECT_EQ(h->fields.size(), 2u) << c.what;
    EXPECT_EQ(h->count, c.count) << c.what;
    // The header length must equal the file size minus the two 10-byte records and the end mark if
    // present. For example, "no terminator" gives 117 - 20 - 1 = 96.
    EXPECT_EQ(h->headerLength + 0u, c.bytes.size() - 2 * 10u - (c.bytes.back() == '\x1A' ? 1 : 0)) << c.what;
  }
}

// Bytes 12-31 belong to no field of ours except the encryption marks: a header write keeps
// them as the file had them (the code page above all: readers decode the texts by it).
TEST(DbfHeader, HeaderWritesKeepTheBytesOthersOwn) {
  std::string t = validTable(1);
  // Bytes 12-31 get distinct values 0x4C-0x5F, so any reserved byte that is moved or zeroed by a
  // header write shows up.
  for (std::size_t i = dbf::kOffReserved; i < dbf::kHeaderSize; ++i) t[i] = static_cast<char>(0x40 + i);
  // A zero flag byte keeps the table read as unencrypted, while the code page byte is 0x02.
  t[dbf::kOffEncrypted] = 0;
  t[dbf::kOffCodePage] = 0x02;
  auto h = dbf::decodeHeader(t, t.size(), "T");
  ASSERT_TRUE(h) << h.status().message();
  EXPECT_EQ(h->codePage(), 0x02);
  EXPECT_FALSE(h->encrypted);

  // Only the count changes, so the expected bytes are the file's first 32 with the count set to 7.
  h->count = 7;
  char out[dbf::kHeaderSize];
  dbf::encodeFixedHeader(*h, out);
  std::string expected = t.substr(0, dbf::kHeaderSize);
  dbf::putU32(expected.data() + dbf::kOffCount, 7);
  EXPECT_EQ(std::string(out, sizeof out), expected);

  // Encrypted: bytes 15-27 are ours; the others stay.
  h->encrypted = true;
  h->cryptSalt = "saltsalt";
  h->cryptCheck = 0x04030201;
  dbf::encodeFixedHeader(*h, out);
  std::string encrypted = expected;
  encrypted[dbf::kOffEncrypted] = 1;
  encrypted.replace(dbf::kOffCryptSalt, 8, "saltsalt");
  // The check value is stored little-endian: 0x04030201 becomes bytes 01 02 03 04 at 24-27.
  encrypted.replace(dbf::kOffCryptCheck, 4, "\x01\x02\x03\x04");
  EXPECT_EQ(std::string(out, sizeof out), encrypted);

  // Decrypted: the marks of the encryption go, the others stay.
  h->clearEncryption();
  dbf::encodeFixedHeader(*h, out);
  std::string decrypted = expected;
  // Bytes 15 through 27 (flag, salt and check) are zeroed, and every other reserved byte stays.
  std::fill(decrypted.begin() + dbf::kOffEncrypted, decrypted.begin() + dbf::kOffCryptCheck + 4, '\0');
  EXPECT_EQ(std::string(out, sizeof out), decrypted);

  // A new table takes the mark it is given.
  EXPECT_EQ(dbf::encodeNewHeader({{"NOME", 'C', 4, 0}}, 2026, 1, 2, 0x57)[dbf::kOffCodePage], 0x57);
  EXPECT_EQ(dbf::encodeNewHeader({{"NOME", 'C', 4, 0}}, 2026, 1, 2)[dbf::kOffCodePage], 0);
}

// Each damaged variant must be refused with a Corruption status, not another kind.
TEST(DbfHeader, ReportsDamage) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string t = validTable(3);
  std::string countTooBig = t;
  // A count of 4 needs 97 + 40 bytes, but the file holds 97 + 30 + 1 = 128.
  dbf::putU32(countTooBig.data() + dbf::kOffCount, 4);
  std::string recordTooShort = t;
  // A record length of 6 is under 1 + 4 + 5 = 10.
  dbf::putU16(recordTooShort.data() + dbf::kOffRecordLength, 6);
  std::string headerPastEnd = t;
  dbf::putU16(headerPastEnd.data() + dbf::kOffHeaderLength, 60000);
  std::string badVersion = t;
  badVersion[0] = 0x30;
  std::string zeroWidth = t;
  zeroWidth[dbf::kHeaderSize + dbf::kDescLength] = 0;
  std::string recordPastFields = validTable(2);  // 10-byte records read as 11: 2 still fit
  // A record length of 11 differs from the 10 the fields add up to.
  dbf::putU16(recordPastFields.data() + dbf::kOffRecordLength, 11);
  // Ten descriptors under a header length word with room for five: reading on would make a
  // table of the first five fields.
  TableStructure ten;
  for (int i = 0; i < 10; ++i) ten.push_back({"CAMPO" + std::to_string(i), 'C', 3, 0});
  // Ten C3 fields give a 353-byte header and a 31-byte record: one record of 31 blanks, then the
  // end mark.
  std::string tenFields = dbf::encodeNewHeader(ten, 2026, 1, 2) + std::string(31, ' ') + "\x1A";
  dbf::putU32(tenFields.data() + dbf::kOffCount, 1);
  // 32 + 5 * 32 + 1 = 193, the header length of five fields.
  const std::uint16_t fiveFields = dbf::kHeaderSize + 5 * dbf::kDescriptorSize + 1;
  std::string headerCutsFields = tenFields;
  dbf::putU16(headerCutsFields.data() + dbf::kOffHeaderLength, fiveFields);
  std::string headerAndRecordCutFields = headerCutsFields;  // the record length of five fields too
  // A record length of 16 = 1 + 5 * 3 matches the five fields the header length covers, so only
  // the cut descriptors can reveal the damage.
  dbf::putU16(headerAndRecordCutFields.data() + dbf::kOffRecordLength, 16);
  const Case cases[] = {{"count past the file", countTooBig},
                        {"record length under the fields", recordTooShort},
                        {"header past the end", headerPastEnd},
                        {"version", badVersion},
                        {"width 0", zeroWidth},
                        {"record length past the fields", recordPastFields},
                        {"header length cuts off descriptors", headerCutsFields},
                        {"header and record length cut off descriptors", headerAndRecordCutFields},
                        {"shorter than a header", t.substr(0, 20)}};
  for (const Case& c : cases) {
    auto h = dbf::decodeHeader(c.bytes, c.bytes.size(), "T");
    EXPECT_FALSE(h) << c.what;
    if (!h) {
      EXPECT_EQ(h.status().kind(), rt::Status::Kind::Corruption) << c.what;
    }
  }
}

TEST(DbfHeader, WideCharacterFieldsUseTheHighByte) {
  // Width 300 does not fit one byte. The descriptor holds 44 as the low byte and 1 as the high
  // byte, and decoding must give length 300 with decimals 0.
  TableStructure s{{"TEXTO", 'C', 300, 0}};
  std::string h = dbf::encodeNewHeader(s, 2026, 1, 1);
  h += std::string(301, ' ');
  dbf::putU32(h.data() + dbf::kOffCount, 1);
  auto d = dbf::decodeHeader(h, h.size(), "T");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->fields[0].spec.length, 300);
  EXPECT_EQ(d->fields[0].spec.decimals, 0);
}

// Positive keys are zero-padded text. Negative keys use the different byte form given verbatim in
// the cases.
TEST(NtxKeys, NumericKeysFollowThePublishedForm) {
  struct Case {
    double v;
    int w, d;
    const char* bytes;
  };
  const Case cases[] = {{7.25, 8, 2, "00007.25"}, {0, 8, 2, "00000.00"}, {-25.5, 8, 2, ",,,*'.',"},
                        {-1, 8, 2, ",,,,+.,,"},   {42, 5, 0, "00042"}};
  for (const Case& c : cases) EXPECT_EQ(ntx::encodeNumericKey(c.v, c.w, c.d), c.bytes) << c.v;
}

// Keys for ascending values, across the sign change and zero, must compare strictly ascending byte
// by byte.
TEST(NtxKeys, ByteOrderIsNumericOrder) {
  std::vector<double> values{-999.99, -100, -25.5, -1, -0.01, 0, 0.01, 1, 7.25, 100, 999.99};
  std::vector<std::string> keys;
  for (double v : values) keys.push_back(ntx::encodeNumericKey(v, 8, 2));
  for (std::size_t i = 1; i < keys.size(); ++i)
    EXPECT_LT(std::memcmp(keys[i - 1].data(), keys[i].data(), 8), 0) << values[i - 1] << " < " << values[i];
}

// The slot count for 10-byte keys must be even. Counted as the test does, a count word, 2-byte
// offsets and 18 bytes for each of maxItems + 1 slots must fit in one 1024-byte page.
TEST(NtxPages, RoundTripAndDamage) {
  ntx::Header h;
  h.keySize = 10;
  h.maxItems = ntx::maxItemsFor(10);
  h.halfPage = h.maxItems / 2;
  EXPECT_EQ(h.maxItems % 2, 0);
  EXPECT_LE(2 + 2 * (h.maxItems + 1) + (h.maxItems + 1) * 18, 1024);
  ntx::Page p;
  p.entries = {{2048, 5, "AAAAAAAAAA"}, {3072, 9, "BBBBBBBBBB"}};
  p.lastChild = 4096;
  char buf[ntx::kPageSize];
  ntx::encodePage(p, h, buf);
  // All children, the highest at 4096, lie inside a file size of 8192.
  auto d = ntx::decodePage(buf, h, 8192, 1024, "X");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->entries.size(), 2u);
  EXPECT_EQ(d->entries[1].key, "BBBBBBBBBB");
  EXPECT_EQ(d->entries[1].recNo, 9u);
  EXPECT_EQ(d->lastChild, 4096u);
  // A child past the end of the file, and a key count over the maximum.
  EXPECT_FALSE(ntx::decodePage(buf, h, 4096, 1024, "X"));
  // The count word at the start of the page is set one past the maximum.
  dbf::putU16(buf, static_cast<std::uint16_t>(h.maxItems + 1));
  EXPECT_FALSE(ntx::decodePage(buf, h, 8192, 1024, "X"));
}

}  // namespace
}  // namespace ts
