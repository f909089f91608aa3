// dBASE III+ header, descriptor and field codecs.
#include "platform/tablestore/dbf_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/runtime/error.h"
#include "platform/runtime/number.h"
#include "platform/runtime/text.h"

namespace ts::dbf {

namespace {
// Builds a Corruption status whose message starts with the file name, so each decodeHeader failure
// names the table it came from.
rt::Status corrupt(const std::string& file, const std::string& what) {
  return rt::Status::error(rt::Status::Kind::Corruption, 0, file + ": " + what);
}
rt::Status invalid(const std::string& what) {
  return rt::Status::error(rt::Status::Kind::InvalidArgument, 0, what);
}
// Names reach here already upper-cased and trimmed by validateStructure. The rule is 1 to
// kMaxNameLength characters, a leading letter, then letters, digits or underscores; "1ABC" and
// "A-B" both fail.
bool validName(const std::string& n) {
  if (n.empty() || n.size() > static_cast<std::size_t>(kMaxNameLength)) return false;
  if (!(std::isalpha(static_cast<unsigned char>(n[0])))) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}
}  // namespace

bool Header::hasMemo() const {
  for (const Field& f : fields)
    if (f.spec.type == 'M') return true;
  return false;
}

// Turns a decoded header into one that encodeFixedHeader writes as plain: the flag, the check
// value and the salt are cleared, and so are the copies of those bytes inside the reserved block,
// which encodeFixedHeader copies out first.
void Header::clearEncryption() {
  encrypted = false;
  cryptCheck = 0;
  cryptSalt.assign(kCryptSaltSize, '\0');
  // The resize comes first, so the fill below always has kReservedSize bytes to work on, even when
  // reserved was shorter or empty.
  reserved.resize(kReservedSize, '\0');
  std::fill(reserved.begin() + (kOffEncrypted - kOffReserved),
            reserved.begin() + (kOffCryptCheck + 4 - kOffReserved), '\0');
}

// Little-endian reads, as the header stores its numbers: the bytes 0x34 0x12 give 0x1234.
std::uint16_t getU16(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
std::uint32_t getU32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
// Little-endian writes, the inverse of getU16 and getU32, so a put followed by a get returns the
// same value.
void putU16(void* p, std::uint16_t v) {
  auto* b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
}
void putU32(void* p, std::uint32_t v) {
  auto* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

rt::Status validateStructure(const TableStructure& s) {
  if (s.empty()) return invalid("a table needs at least one field");
  if (s.size() > static_cast<std::size_t>(kMaxFields))
    return invalid("too many fields: " + std::to_string(s.size()) + " (at most " + std::to_string(kMaxFields) + ")");
  // Starts at 1 for the deletion-flag byte that opens every record; each field's width is then
  // added to it.
  long long recordLength = 1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const FieldSpec& f = s[i];
    std::string name = rt::upper(rt::alltrim(f.name));
    std::string label = "field " + (name.empty() ? "#" + std::to_string(i + 1) : name);
    if (!validName(name)) return invalid(label + ": a name must have 1 to 10 letters, digits or _ and start with a letter");
    // Duplicates are compared after upper-casing and trimming, so "codigo" and " CODIGO" clash.
    for (std::size_t j = 0; j < i; ++j)
      if (rt::upper(rt::alltrim(s[j].name)) == name) return invalid(label + ": name used twice");
    if (f.length <= 0) return invalid(label + ": width " + std::to_string(f.length));
    switch (f.type) {
      case 'C':
        if (f.length > kMaxCharLength) return invalid(label + ": width over " + std::to_string(kMaxCharLength));
        break;
      case 'N':
        if (f.length > kMaxNumericLength) return invalid(label + ": numeric width over 20");
        // With decimals, the width must exceed the decimals by at least two: width 5 allows up to
        // 3 decimals and refuses 4.
        if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.decimals >= f.length - 1))
          return invalid(label + ": " + std::to_string(f.decimals) + " decimals in width " + std::to_string(f.length));
        break;
      case 'D':
        if (f.length != 8) return invalid(label + ": a date field has width 8");
        break;
      case 'L':
        if (f.length != 1) return invalid(label + ": a logical field has width 1");
        break;
      case 'M':
        if (f.length != 10) return invalid(label + ": a memo field has width 10");
        break;
      default: return invalid(label + ": unknown type '" + std::string(1, f.type) + "'");
    }
    recordLength += f.length;
  }
  if (recordLength > kMaxRecordLength)
    return invalid("record length " + std::to_string(recordLength) + " over " + std::to_string(kMaxRecordLength));
  return rt::Status::ok();
}

void encodeFixedHeader(const Header& h, char* out) {
  std::memset(out, 0, kHeaderSize);
  // The reserved bytes are copied before the named fields are written. Named fields that fall
  // inside the reserved area, such as the encryption flag, therefore overwrite whatever the copy
  // carried.
  std::memcpy(out + kOffReserved, h.reserved.data(), std::min(h.reserved.size(), kReservedSize));
  out[kOffVersion] = static_cast<char>(h.version);
  // Stores years from 1900 on as an offset, so 2016 becomes 116. decodeHeader reads any byte of
  // 100 or more back as 1900 plus the byte, which gives 2016 again.
  out[kOffDate] = static_cast<char>(h.year >= 1900 ? (h.year - 1900) & 0xFF : h.year & 0xFF);
  out[kOffDate + 1] = static_cast<char>(h.month);
  out[kOffDate + 2] = static_cast<char>(h.day);
  putU32(out + kOffCount, h.count);
  putU16(out + kOffHeaderLength, h.headerLength);
  putU16(out + kOffRecordLength, h.recordLength);
  if (h.encrypted) {
    out[kOffEncrypted] = 1;
    putU32(out + kOffCryptCheck, h.cryptCheck);
    std::memcpy(out + kOffCryptSalt, h.cryptSalt.data(), std::min(h.cryptSalt.size(), kCryptSaltSize));
  } else if (out[kOffEncrypted] == 1) {
    out[kOffEncrypted] = 0;  // never a mark that would make the next reader decrypt
  }
}

std::string encodeNewHeader(const TableStructure& s, int year, int month, int day, std::uint8_t codePage) {
  Header h;
  h.reserved[kOffCodePage - kOffReserved] = static_cast<char>(codePage);
  h.year = year;
  h.month = month;
  h.day = day;
  // One descriptor per field plus one terminator byte: a two-field table gets kHeaderSize +
  // 2·kDescriptorSize + 1.
  h.headerLength = static_cast<std::uint16_t>(kHeaderSize + kDescriptorSize * s.size() + 1);
  // Starts at 1 for the deletion flag, matching validateStructure's count.
  int rl = 1;
  bool memo = false;
  for (const FieldSpec& f : s) {
    rl += f.length;
    memo = memo || f.type == 'M';
  }
  h.recordLength = static_cast<std::uint16_t>(rl);
  h.version = memo ? kVersionMemo : kVersionPlain;
  std::string out(h.headerLength, '\0');
  encodeFixedHeader(h, out.data());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char* d = out.data() + kHeaderSize + i * kDescriptorSize;
    std::string name = rt::upper(rt::alltrim(s[i].name));
    // At most kDescNameSize − 1 bytes are copied into the zeroed buffer, so at least one 0 byte
    // always ends the name.
    std::memcpy(d + kDescName, name.data(), std::min<std::size_t>(name.size(), kDescNameSize - 1));
    d[kDescType] = s[i].type;
    // A C width over 255 is split: the low byte goes in the length slot and the high byte in the
    // decimals slot. Width 300 is stored as 44 and 1, and decodeHeader joins them again.
    if (s[i].type == 'C') {
      d[kDescLength] = static_cast<char>(s[i].length & 0xFF);
      d[kDescDecimals] = static_cast<char>((s[i].length >> 8) & 0xFF);
    } else {
      d[kDescLength] = static_cast<char>(s[i].length);
      d[kDescDecimals] = static_cast<char>(s[i].type == 'N' ? s[i].decimals : 0);
    }
  }
  out[h.headerLength - 1] = kTerminator;
  return out;
}

rt::Result<Header> decodeHeader(std::string_view bytes, std::uint64_t fileSize, const std::string& file) {
  if (bytes.size() < kHeaderSize || fileSize < kHeaderSize) return corrupt(file, "shorter than a table header");
  Header h;
  const char* b = bytes.data();
  h.version = static_cast<std::uint8_t>(b[kOffVersion]);
  // Only the low three bits of the version are tested, so versions that differ only in their high
  // bits, such as the memo and plain variants, both pass.
  if ((h.version & 0x07) != 0x03) return corrupt(file, "version byte " + std::to_string(h.version) + " is not a dBASE III table");
  int yy = static_cast<unsigned char>(b[kOffDate]);
  // Two-digit years below 80 are taken as 2000s (24 gives 2024) and the rest as 1900s (95 gives
  // 1995).
  h.year = yy >= 100 ? 1900 + yy : (yy < 80 ? 2000 + yy : 1900 + yy);
  h.month = static_cast<unsigned char>(b[kOffDate + 1]);
  h.day = static_cast<unsigned char>(b[kOffDate + 2]);
  h.count = getU32(b + kOffCount);
  h.headerLength = getU16(b + kOffHeaderLength);
  h.recordLength = getU16(b + kOffRecordLength);
  h.encrypted = b[kOffEncrypted] == 1;
  h.cryptCheck = getU32(b + kOffCryptCheck);
  h.cryptSalt.assign(b + kOffCryptSalt, kCryptSaltSize);
  h.reserved.assign(b + kOffReserved, kReservedSize);
  if (h.headerLength < kHeaderSize + kDescriptorSize) return corrupt(file, "header length " + std::to_string(h.headerLength) + " too small");
  if (h.headerLength > fileSize) return corrupt(file, "header length " + std::to_string(h.headerLength) + " past the end of the file");
  if (bytes.size() < h.headerLength) return corrupt(file, "header not fully read");
  if (h.recordLength < 2) return corrupt(file, "record length " + std::to_string(h.recordLength));
  // Descriptors until the terminator, or until the next one would pass the header's end.
  std::uint32_t offset = 1;
  std::size_t descriptorsEnd = kHeaderSize;
  bool terminated = false;
  // The loop stops at the terminator, or when a whole descriptor would no longer fit before
  // headerLength.
  for (std::size_t at = kHeaderSize; at + kDescriptorSize <= h.headerLength; at += kDescriptorSize) {
    const char* d = b + at;
    if (d[0] == kTerminator) {
      terminated = true;
      break;
    }
    descriptorsEnd = at + kDescriptorSize;
    Field f;
    std::size_t n = 0;
    while (n < kDescNameSize && d[kDescName + n] != '\0') ++n;
    f.spec.name = rt::upper(rt::rtrim(std::string_view(d + kDescName, n)));
    f.spec.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[kDescType])));
    int len = static_cast<unsigned char>(d[kDescLength]);
    int dec = static_cast<unsigned char>(d[kDescDecimals]);
    if (f.spec.type == 'C') {
      f.spec.length = len;
      f.spec.decimals = dec;  // decided below: high byte of the width, or real decimals
    } else {
      f.spec.length = len;
      f.spec.decimals = f.spec.type == 'N' ? dec : 0;
    }
    if (f.spec.type != 'C' && f.spec.type != 'N' && f.spec.type != 'D' && f.spec.type != 'L' && f.spec.type != 'M')
      return corrupt(file, "field " + f.spec.name + " has unknown type " + std::to_string(static_cast<unsigned char>(d[kDescType])));
    // A C width of zero is accepted when its high byte is set: width 512 is stored as length 0
    // with decimals 2.
    if (len == 0 && !(f.spec.type == 'C' && dec > 0)) return corrupt(file, "field " + f.spec.name + " has width 0");
    f.offset = offset;
    offset += static_cast<std::uint32_t>(len);
    h.fields.push_back(f);
  }
  if (h.fields.empty()) return corrupt(file, "no field descriptors");
  // Invariant 1: what follows the last descriptor inside the header is the terminator (or the
  // 0 some writers put in its place), or nothing at all. Anything else is a descriptor the
  // header length cuts off: reading on would lose the fields that follow.
  if (!terminated && descriptorsEnd < h.headerLength && b[descriptorsEnd] != kTerminator &&
      b[descriptorsEnd] != '\0')
    return corrupt(file, "header length " + std::to_string(h.headerLength) +
                             " ends inside field descriptor " + std::to_string(h.fields.size() + 1));
  // The high byte of a C width counts only when the record length agrees with it.
  long long plain = 1, extended = 1;
  for (const Field& f : h.fields) {
    plain += f.spec.length;
    extended += f.spec.type == 'C' ? f.spec.length + 256 * f.spec.decimals : f.spec.length;
  }
  // A C width is extended only when the plain sum misses the record length and the extended sum
  // hits it. Length byte 44 with high byte 1 in a 301-byte record gives plain 45 and extended 301,
  // so the width becomes 300. A C field with 2 decimals in an 11-byte record matches plain, so the
  // decimals are dropped instead.
  bool useExtended = plain != h.recordLength && extended == h.recordLength;
  std::uint32_t at = 1;
  for (Field& f : h.fields) {
    if (f.spec.type == 'C') {
      if (useExtended) f.spec.length += 256 * f.spec.decimals;
      f.spec.decimals = 0;
    }
    f.offset = at;
    at += static_cast<std::uint32_t>(f.spec.length);
  }
  // Invariant 2: a record length longer than the fields means fields the header does not
  // describe; shorter, fields that do not fit.
  if (at != h.recordLength)
    return corrupt(file, "fields need " + std::to_string(at) + " bytes, record length is " + std::to_string(h.recordLength));
  // The count of whole records that fit after the header. A header count above this means the file
  // is cut short.
  std::uint64_t room = (fileSize - h.headerLength) / h.recordLength;
  if (h.count > room)
    return corrupt(file, "record count " + std::to_string(h.count) + " but the file holds " + std::to_string(room));
  return h;
}

rt::Value decodeField(const FieldSpec& f, std::string_view raw) {
  switch (f.type) {
    case 'C': {
      std::string s(raw);
      // NUL bytes become spaces, so a field padded with zeros reads like one padded with blanks.
      if (raw.find('\0') != std::string_view::npos) std::replace(s.begin(), s.end(), '\0', ' ');
      return rt::Value(std::move(s));
    }
    case 'N': {
      rt::Number n;
      if (raw.find('\0') == std::string_view::npos) {
        n = rt::readLeadingNumber(raw);
      } else {
        std::string s(raw);
        std::replace(s.begin(), s.end(), '\0', ' ');
        n = rt::readLeadingNumber(s);
      }
      // The value is re-wrapped with the field's own decimals and width, so it displays at the
      // stored precision, whatever the text contained.
      return rt::Value(rt::Number(n.value, f.decimals, f.length));
    }
    case 'D': {
      bool blank = true;
      for (char c : raw)
        if (c != ' ' && c != '0' && c != '\0') blank = false;
      return rt::Value(blank ? rt::Date() : rt::Date::fromDtos(raw));
    }
    case 'L': {
      char c = raw.empty() ? ' ' : raw[0];
      // Only T, t, Y or y count as true. Any other byte, blanks and '?' included, reads as false.
      return rt::Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    // A memo field decodes to its block number, not to the memo text.
    case 'M': return rt::Value(rt::Number::whole(decodeMemoBlock(raw)));
  }
  return {};
}

// Leading non-digits are skipped, and the first non-digit after a digit ends the number: "
// 1234" gives 1234, "12 34" gives 12. No digits, or a value over 32 bits, gives 0, which
// verifyMemoPointers skips as no memo.
std::uint32_t decodeMemoBlock(std::string_view raw) {
  std::uint64_t v = 0;
  bool digits = false;
  for (char c : raw) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
      digits = true;
      if (v > 0xFFFFFFFFULL) return 0;
    } else if (digits) {
      break;
    }
  }
  return static_cast<std::uint32_t>(v);
}

// Writes exactly 10 bytes, the width that validateStructure requires of memo fields. Block 0 stays
// all blanks, which decodeMemoBlock reads back as 0.
void encodeMemoBlock(std::uint32_t block, char* out) {
  std::memset(out, ' ', 10);
  if (block == 0) return;
  std::string s = std::to_string(block);
  // The number is right-aligned: block 37 is written as eight spaces followed by "37".
  std::memcpy(out + 10 - s.size(), s.data(), s.size());
}

rt::Status encodeField(const FieldSpec& f, const rt::Value& v, char* out) {
  auto wrongKind = [&] { return invalid("field " + f.name + " of type " + std::string(1, f.type) + " cannot take a value of type " + std::string(1, v.typeLetter())); };
  std::size_t w = static_cast<std::size_t>(f.length);
  switch (f.type) {
    case 'C': {
      if (!v.isText()) return wrongKind();
      const std::string& s = v.text();
      // Text longer than the field is cut on the right and shorter text is padded with spaces, the
      // left alignment that fieldSpan in bulk_append reproduces.
      std::size_t n = std::min(s.size(), w);
      std::memcpy(out, s.data(), n);
      std::memset(out + n, ' ', w - n);
      return rt::Status::ok();
    }
    case 'N': {
      if (!v.isNumber()) return wrongKind();
      std::string s = rt::numberText(v.num().value, f.length, f.decimals);
      std::memcpy(out, s.data(), w);
      return rt::Status::ok();
    }
    case 'D': {
      if (!v.isDate()) return wrongKind();
      // An empty date is written as eight spaces, which decodeField reads back as an empty date.
      std::string s = v.date().isEmpty() ? std::string(8, ' ') : v.date().toDtos();
      std::memcpy(out, s.data(), 8);
      return rt::Status::ok();
    }
    case 'L':
      if (!v.isLogical()) return wrongKind();
      out[0] = v.logical() ? 'T' : 'F';
      return rt::Status::ok();
  }
  // Memo fields fall through to here, so encodeField never writes a memo value. recipeFor refuses
  // a fixed memo feed before reaching this point.
  return wrongKind();
}

}  // namespace ts::dbf
