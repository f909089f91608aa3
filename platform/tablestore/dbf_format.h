// dBASE III+ table layout: pure encode/decode on byte buffers (no files here).
//
//  File:   [32-byte header][32-byte descriptor] x n [0x0D]   <- headerLength bytes
//          [record 1] ... [record count]                      <- recordLength bytes each
//          [0x1A]                                              end-of-file mark
//  Header: off size
//           0   1   version: 0x03 plain, 0x83 with a DBT memo file
//           1   3   date of last update YY MM DD (we write year - 1900; we read either convention)
//           4   4   record count, uint32 little-endian
//           8   2   header length (offset of record 1)
//          10   2   record length, deletion flag included
//          12  20   reserved in dBASE III+; other writers keep marks here that we carry
//                   unchanged through every header write (29: the code page, 0x02 = 850)
//          15   1   1 = records encrypted by this store (our scheme; dBASE IV's flag byte)
//          16   8   salt of the encryption key (our scheme; reserved bytes elsewhere)
//          24   4   check value of the encryption password (our scheme)
//  Field descriptor: off size
//           0  11   name, NUL padded
//          11   1   type C N D L M
//          16   1   length (for C: low byte)
//          17   1   decimals (for C: high byte of the length)
//  Record: byte 0 ' ' live / '*' deleted, then the fields in order, fixed width.
//  Field forms: C left-aligned, blank padded; N right-aligned text, blank padded on the left,
//  "." and exactly `decimals` digits, asterisks when the value does not fit; D "YYYYMMDD" or 8
//  blanks; L 'T'/'F' ('?' or blank = not set); M block number in the DBT, right-aligned, or blanks.
//
// Invariants the reader checks (a file that breaks one is reported, never read past):
//  1. 32 + 32 * fields <= headerLength, and the descriptors end where the header says: at a
//     0x0D terminator, or (writers that leave it out) at the header's end; a header that ends
//     inside a descriptor (its length word too short for the descriptors) is damaged
//  2. recordLength == 1 + sum of field lengths, every field inside the record
//  3. headerLength + count * recordLength <= file size
// Legal variation is not damage: padding after the terminator, a missing terminator or 0x1A
// end mark, whole records past the count (the count is the authority).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/status.h"
#include "platform/runtime/value.h"
#include "platform/tablestore/table_structure.h"

namespace ts::dbf {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kOffVersion = 0;
inline constexpr std::size_t kOffDate = 1;
inline constexpr std::size_t kOffCount = 4;
inline constexpr std::size_t kOffHeaderLength = 8;
inline constexpr std::size_t kOffRecordLength = 10;
inline constexpr std::size_t kOffReserved = 12;
inline constexpr std::size_t kReservedSize = 20;
inline constexpr std::size_t kOffEncrypted = 15;
inline constexpr std::size_t kOffCryptSalt = 16;
inline constexpr std::size_t kCryptSaltSize = 8;
inline constexpr std::size_t kOffCryptCheck = 24;
inline constexpr std::size_t kOffCodePage = 29;
inline constexpr std::size_t kDescName = 0;
inline constexpr std::size_t kDescNameSize = 11;
inline constexpr std::size_t kDescType = 11;
inline constexpr std::size_t kDescLength = 16;
inline constexpr std::size_t kDescDecimals = 17;

inline constexpr std::uint8_t kVersionPlain = 0x03;
inline constexpr std::uint8_t kVersionMemo = 0x83;
inline constexpr char kTerminator = 0x0D;
inline constexpr char kEofMark = 0x1A;
inline constexpr char kLive = ' ';
inline constexpr char kDeletedMark = '*';

// What the format can hold (header and record lengths are 16-bit).
inline constexpr int kMaxFields = 2046;
inline constexpr int kMaxRecordLength = 65535;
inline constexpr int kMaxNameLength = 10;
inline constexpr int kMaxCharLength = 65535;
inline constexpr int kMaxNumericLength = 20;

// Lock places (the classic convention other workstations' programs honour).
inline constexpr std::uint64_t kLockBase = 1000000000ULL;
inline constexpr std::uint64_t kFileLockLength = 1000000000ULL;
inline constexpr std::uint64_t kShareModeOffset = 0x7FFFFFFFULL;

struct Field {
  FieldSpec spec;
  std::uint32_t offset = 0;  // in the record, deletion flag at 0
};

struct Header {
  std::uint8_t version = kVersionPlain;
  int year = 0, month = 0, day = 0;  // full year
  std::uint32_t count = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  bool encrypted = false;
  std::uint32_t cryptCheck = 0;
  std::string cryptSalt = std::string(8, '\0');
  // Bytes 12-31 as the file holds them; the fields above overwrite the bytes they own.
  std::string reserved = std::string(kReservedSize, '\0');
  std::vector<Field> fields;
  bool hasMemo() const;
  std::uint8_t codePage() const { return static_cast<std::uint8_t>(reserved[kOffCodePage - kOffReserved]); }
  // Forgets the encryption marks (a decrypted table carries none).
  void clearEncryption();
};

std::uint16_t getU16(const void* p);
std::uint32_t getU32(const void* p);
void putU16(void* p, std::uint16_t v);
void putU32(void* p, std::uint32_t v);

// Checks a structure for creation: widths, names, counts, record length. The message says
// what is wrong ("field NOME: width 0").
rt::Status validateStructure(const TableStructure& structure);
// The header (with descriptors and terminator) of a new, empty table; `codePage` goes to
// byte 29 (0: no mark, as dBASE III+ writes).
std::string encodeNewHeader(const TableStructure& structure, int year, int month, int day,
                            std::uint8_t codePage = 0);
// The fixed 32 bytes of the header from `h` (count, date, encryption...). The reserved bytes
// are written as `h.reserved` holds them, under the ones this store owns.
void encodeFixedHeader(const Header& h, char* out32);
// Reads the header and descriptors. `bytes` is at least the first 32 bytes of the file and
// should hold the whole header; `fileSize` is checked against invariants 1-3. A record count
// larger than the file holds is corruption.
rt::Result<Header> decodeHeader(std::string_view bytes, std::uint64_t fileSize, const std::string& fileName);

// Field codecs. decodeField gives: C text, N Number (field decimals and width), D Date, L bool;
// for M the block number as a whole Number (0 = no memo).
rt::Value decodeField(const FieldSpec& f, std::string_view bytes);
// Encodes a value into `out` (f.length bytes). Wrong kind: InvalidArgument status.
rt::Status encodeField(const FieldSpec& f, const rt::Value& v, char* out);
std::uint32_t decodeMemoBlock(std::string_view bytes);
void encodeMemoBlock(std::uint32_t block, char* out10);
// The blank form of a field (all blanks).
inline void blankField(const FieldSpec& f, char* out) { std::string(f.length, ' ').copy(out, f.length); }

}  // namespace ts::dbf
