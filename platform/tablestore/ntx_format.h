// NTX index layout: pure encode/decode of the header page, tree pages and keys.
//
//  File: 1024-byte pages; page 0 is the header; page pointers are byte offsets.
//  Header: off size
//           0   2   signature: 6 plain, 7 with a stored FOR condition
//           2   2   version, counted up on every change (others re-read their caches)
//           4   4   offset of the root page
//           8   4   offset of the first free page (0 = none); a free page holds the next one at 0
//          12   2   item size = key size + 8
//          14   2   key size
//          16   2   decimals of a numeric key
//          18   2   max keys per page
//          20   2   half page = max / 2, the fewest keys of a page other than the root
//          22 256   key expression, NUL terminated
//         278   1   1 = unique
//         280   1   1 = descending (our choice of place: the layout is not published)
//         282 256   FOR condition, NUL terminated (our choice of place, as above)
//  Page:    0   2   N keys on the page
//           2   2*(max+1)  offsets of the item slots from the page start, in key order
//           ..  (max+1)*(key+8)  items: 0 child page offset (0 in leaves), 4 record number, 8 key
//  A page with N keys has N+1 children: child i (left of key i) in item i, the last in item N.
//  Every key is stored once (interior keys are real entries with their record numbers).
//  Keys are compared as unsigned bytes, ties by record number ascending.
//  max = the largest even number with 2 + 2*(max+1) + (max+1)*(key+8) <= 1024.
//  Key forms: C the bytes, blank padded; N the absolute value, zero padded, with its decimals,
//  and for a negative value every byte but "." replaced by 0x5C - byte; D "YYYYMMDD" (blanks
//  when empty); L "T" or "F". The index lock is byte 1000000000 of the index file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/status.h"
#include "platform/runtime/value.h"

namespace ts::ntx {

inline constexpr std::size_t kPageSize = 1024;
inline constexpr std::size_t kOffSignature = 0;
inline constexpr std::size_t kOffVersion = 2;
inline constexpr std::size_t kOffRoot = 4;
inline constexpr std::size_t kOffFree = 8;
inline constexpr std::size_t kOffItemSize = 12;
inline constexpr std::size_t kOffKeySize = 14;
inline constexpr std::size_t kOffKeyDecimals = 16;
inline constexpr std::size_t kOffMaxItems = 18;
inline constexpr std::size_t kOffHalfPage = 20;
inline constexpr std::size_t kOffKeyExpr = 22;
inline constexpr std::size_t kOffUnique = 278;
inline constexpr std::size_t kOffDescending = 280;
inline constexpr std::size_t kOffFor = 282;
inline constexpr std::size_t kExprSize = 256;
inline constexpr std::uint16_t kSignature = 6;
inline constexpr std::uint16_t kSignatureFor = 7;
inline constexpr std::uint64_t kLockOffset = 1000000000ULL;
inline constexpr std::size_t kItemChild = 0;
inline constexpr std::size_t kItemRecNo = 4;
inline constexpr std::size_t kItemKey = 8;
inline constexpr std::size_t kMaxKeySize = 256;

struct Header {
  std::uint16_t signature = kSignature;
  std::uint16_t version = 0;
  std::uint32_t root = 0;
  std::uint32_t freePage = 0;
  std::uint16_t keySize = 0;
  std::uint16_t keyDecimals = 0;
  std::uint16_t maxItems = 0;
  std::uint16_t halfPage = 0;
  std::string key;
  std::string forCondition;
  bool unique = false;
  bool descending = false;
};

struct Entry {
  std::uint32_t child = 0;
  std::uint32_t recNo = 0;
  std::string key;
};

struct Page {
  std::vector<Entry> entries;
  std::uint32_t lastChild = 0;
  bool leaf() const { return lastChild == 0; }
};

std::uint16_t maxItemsFor(std::size_t keySize);
void encodeHeader(const Header& h, char* out1024);
// `fileSize` bounds the root and free-page offsets.
rt::Result<Header> decodeHeader(const char* page, std::uint64_t fileSize, const std::string& file);
void encodePage(const Page& p, const Header& h, char* out1024);
rt::Result<Page> decodePage(const char* page, const Header& h, std::uint64_t fileSize, std::uint32_t offset,
                            const std::string& file);

// The key bytes of a value (keySize bytes). Text is blank padded or cut.
std::string encodeKey(const rt::Value& v, std::size_t keySize, int keyDecimals);
// The key text of a value for a seek: like encodeKey, but a text keeps its own length (a
// shorter text seeks by prefix).
std::string encodeSeekKey(const rt::Value& v, std::size_t keySize, int keyDecimals);
// Numeric key form (for tests and for seeks).
std::string encodeNumericKey(double value, std::size_t width, int decimals);

}  // namespace ts::ntx
