// NTX header, page and key codecs.
#include "platform/tablestore/ntx_format.h"

#include <cmath>
#include <cstring>

#include "platform/runtime/number.h"
#include "platform/tablestore/dbf_format.h"

namespace ts::ntx {

namespace {
// Builds a Corruption status whose message starts with the file name.
rt::Status corrupt(const std::string& file, const std::string& what) {
  return rt::Status::error(rt::Status::Kind::Corruption, 0, file + ": " + what);
}
// Reads at most max bytes and stops at the first NUL, so a field filling all max bytes without a
// terminator is taken whole.
std::string cText(const char* p, std::size_t max) {
  std::size_t n = 0;
  while (n < max && p[n] != '\0') ++n;
  return std::string(p, n);
}
}  // namespace

// The page must hold 2 + 2*(m+1) + (m+1)*(k+8) <= 1024 bytes, which is (m+1)*(k+10) <= 1022. That
// gives m+1 = 1022/(k+10), rounded down to an even m. For key size 10: 1022/20 = 51, so m = 50.
// For key size 8: 1022/18 = 56, m = 55, which is odd, so 54.
std::uint16_t maxItemsFor(std::size_t keySize) {
  std::size_t m = 1022 / (keySize + 10) - 1;
  if (m % 2) --m;
  return static_cast<std::uint16_t>(m);
}

// Zeroing the whole page leaves unused bytes and string terminators as zero. Signature 7 is
// written only when a FOR condition exists. Each expression is cut to 255 bytes so the last byte
// of its 256-byte field stays NUL.
void encodeHeader(const Header& h, char* out) {
  std::memset(out, 0, kPageSize);
  dbf::putU16(out + kOffSignature, h.forCondition.empty() ? kSignature : kSignatureFor);
  dbf::putU16(out + kOffVersion, h.version);
  dbf::putU32(out + kOffRoot, h.root);
  dbf::putU32(out + kOffFree, h.freePage);
  dbf::putU16(out + kOffItemSize, static_cast<std::uint16_t>(h.keySize + 8));
  dbf::putU16(out + kOffKeySize, h.keySize);
  dbf::putU16(out + kOffKeyDecimals, h.keyDecimals);
  dbf::putU16(out + kOffMaxItems, h.maxItems);
  dbf::putU16(out + kOffHalfPage, h.halfPage);
  std::memcpy(out + kOffKeyExpr, h.key.data(), std::min(h.key.size(), kExprSize - 1));
  out[kOffUnique] = h.unique ? 1 : 0;
  out[kOffDescending] = h.descending ? 1 : 0;
  std::memcpy(out + kOffFor, h.forCondition.data(), std::min(h.forCondition.size(), kExprSize - 1));
}

// Accepts a signature whose low byte is 3 or that has bits 0x06 set (6 and 7 both do). Descending
// is read only for the latter, and the FOR condition only when bit 0 is also set, as in 7. The
// checks that follow reject a key size outside 1..256 or not matching the item size, a maxItems
// below 2 or one whose slot table and items overflow a page, a root that is not an aligned nonzero
// page lying wholly in the file, and a free page that is nonzero but not such a page.
rt::Result<Header> decodeHeader(const char* p, std::uint64_t fileSize, const std::string& file) {
  Header h;
  h.signature = dbf::getU16(p + kOffSignature);
  if ((h.signature & 0xFF) != 0x03 && (h.signature & 0x06) != 0x06)
    return corrupt(file, "signature " + std::to_string(h.signature) + " is not an NTX index");
  h.version = dbf::getU16(p + kOffVersion);
  h.root = dbf::getU32(p + kOffRoot);
  h.freePage = dbf::getU32(p + kOffFree);
  std::uint16_t itemSize = dbf::getU16(p + kOffItemSize);
  h.keySize = dbf::getU16(p + kOffKeySize);
  h.keyDecimals = dbf::getU16(p + kOffKeyDecimals);
  h.maxItems = dbf::getU16(p + kOffMaxItems);
  h.halfPage = dbf::getU16(p + kOffHalfPage);
  h.key = cText(p + kOffKeyExpr, kExprSize);
  h.unique = p[kOffUnique] != 0;
  bool newer = (h.signature & 0x06) == 0x06;
  h.descending = newer && p[kOffDescending] == 1;
  if ((h.signature & 0x01) && newer) h.forCondition = cText(p + kOffFor, kExprSize);
  if (h.keySize == 0 || h.keySize > kMaxKeySize || itemSize != h.keySize + 8)
    return corrupt(file, "key size " + std::to_string(h.keySize) + " / item size " + std::to_string(itemSize));
  // Example: key size 10 with maxItems 50 needs 2 + 102 + 51*18 = 1022 bytes, which fits.
  if (h.maxItems < 2 || 2 + 2 * (h.maxItems + 1) + static_cast<std::size_t>(h.maxItems + 1) * itemSize > kPageSize)
    return corrupt(file, "max keys per page " + std::to_string(h.maxItems) + " does not fit a page");
  if (h.root % kPageSize != 0 || h.root == 0 || h.root + kPageSize > fileSize)
    return corrupt(file, "root page offset " + std::to_string(h.root) + " out of range");
  if (h.freePage % kPageSize != 0 || (h.freePage != 0 && h.freePage + kPageSize > fileSize))
    return corrupt(file, "free page offset " + std::to_string(h.freePage) + " out of range");
  if (h.key.empty()) return corrupt(file, "no key expression");
  return h;
}

// Writes maxItems+1 slot offsets in order, slot i pointing at the fixed item first + i*itemSize.
// Items 0..N-1 take the entries and item N takes only lastChild; the remaining items stay zero. A
// key longer than keySize is cut, and a shorter one leaves zero bytes after it.
void encodePage(const Page& pg, const Header& h, char* out) {
  std::memset(out, 0, kPageSize);
  std::size_t slots = h.maxItems + 1u;
  std::size_t itemSize = h.keySize + 8u;
  // Example: key size 10, maxItems 50 gives 51 slots; items start at byte 104, so item 3 is at 104
  // + 3*18 = 158.
  std::size_t first = 2 + 2 * slots;
  dbf::putU16(out, static_cast<std::uint16_t>(pg.entries.size()));
  for (std::size_t i = 0; i < slots; ++i) {
    std::size_t at = first + i * itemSize;
    dbf::putU16(out + 2 + 2 * i, static_cast<std::uint16_t>(at));
    if (i < pg.entries.size()) {
      const Entry& e = pg.entries[i];
      dbf::putU32(out + at + kItemChild, e.child);
      dbf::putU32(out + at + kItemRecNo, e.recNo);
      std::memcpy(out + at + kItemKey, e.key.data(), std::min<std::size_t>(e.key.size(), h.keySize));
    } else if (i == pg.entries.size()) {
      dbf::putU32(out + at + kItemChild, pg.lastChild);
    }
  }
}

// Reads N and then N+1 slot offsets, going through the slot table rather than assuming fixed
// positions. Each item must lie inside the page: a full item for slots below N, the 8 bytes of
// child and record number for the last. Each child must be 0, or an aligned page inside the file
// that is not this page itself.
rt::Result<Page> decodePage(const char* p, const Header& h, std::uint64_t fileSize, std::uint32_t offset,
                            const std::string& file) {
  auto bad = [&](const std::string& what) {
    return corrupt(file, "page at " + std::to_string(offset) + ": " + what);
  };
  std::uint16_t n = dbf::getU16(p);
  if (n > h.maxItems) return bad(std::to_string(n) + " keys, at most " + std::to_string(h.maxItems));
  std::size_t itemSize = h.keySize + 8u;
  Page pg;
  pg.entries.resize(n);
  for (std::size_t i = 0; i <= n; ++i) {
    std::uint16_t at = dbf::getU16(p + 2 + 2 * i);
    if (at < 2 || at + (i < n ? itemSize : 8u) > kPageSize) return bad("item offset " + std::to_string(at) + " out of the page");
    std::uint32_t child = dbf::getU32(p + at + kItemChild);
    if (child != 0 && (child % kPageSize != 0 || child + kPageSize > fileSize || child == offset))
      return bad("child page offset " + std::to_string(child) + " out of range");
    if (i < n) {
      pg.entries[i].child = child;
      pg.entries[i].recNo = dbf::getU32(p + at + kItemRecNo);
      pg.entries[i].key.assign(p + at + kItemKey, h.keySize);
    } else {
      pg.lastChild = child;
    }
  }
  // Children are all present (interior page) or all absent (leaf).
  for (const Entry& e : pg.entries)
    if ((e.child == 0) != (pg.lastChild == 0)) return bad("a page mixing leaf and interior items");
  return pg;
}

// Rounds half away from zero to the given decimals, formats the absolute value, and turns blanks
// into zeros. For a negative value, 0x5C - byte maps digits '0'..'9' (0x30..0x39) to 0x2C..0x23.
// These bytes lie below every digit, so negatives sort before positives, and a larger magnitude
// gets smaller bytes and sorts earlier.
std::string encodeNumericKey(double value, std::size_t width, int decimals) {
  double r = rt::roundHalfAway(value, decimals);
  bool negative = r < 0;
  std::string s = rt::numberText(std::fabs(r), static_cast<int>(width), decimals);
  for (char& c : s)
    if (c == ' ') c = '0';
  if (negative)
    for (char& c : s)
      if (c != '.') c = static_cast<char>(0x5C - static_cast<unsigned char>(c));
  return s;
}

// Text is cut to keySize but not padded, so a shorter text compares as a prefix. An empty date
// becomes eight blanks. Kinds with no key form give an empty string.
std::string encodeSeekKey(const rt::Value& v, std::size_t keySize, int keyDecimals) {
  switch (v.kind()) {
    case rt::Kind::Text:
    case rt::Kind::Memo: return v.text().substr(0, keySize);
    case rt::Kind::Number: return encodeNumericKey(v.num().value, keySize, keyDecimals);
    case rt::Kind::Date: return v.date().isEmpty() ? std::string(8, ' ') : v.date().toDtos();
    case rt::Kind::Logical: return v.logical() ? "T" : "F";
    default: return std::string();
  }
}

// Pads the seek form with blanks, or cuts it, to exactly keySize; an empty seek form becomes all
// blanks.
std::string encodeKey(const rt::Value& v, std::size_t keySize, int keyDecimals) {
  std::string k = encodeSeekKey(v, keySize, keyDecimals);
  k.resize(keySize, ' ');
  return k;
}

}  // namespace ts::ntx
