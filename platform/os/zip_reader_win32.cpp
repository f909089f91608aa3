// The ZIP reader on Windows, on zlib's raw inflate (Debian ships no libzip for mingw). The
// archive is read as the ZIP format lays it out, from its end:
//
//   end record (22 bytes + comment)   signature 0x06054B50 at +0, this disk +4, the directory's
//                                     disk +6, entries here +8, entries in all +10, directory
//                                     size +12, directory offset +16, comment length +20
//   central header (46 + n + e + c)   signature 0x02014B50, flags +8, method +10, CRC-32 +16,
//                                     compressed size +20, size +24, name length +28, extra
//                                     length +30, comment length +32, local header offset +42,
//                                     the name at +46
//   local header (30 + n + e)         signature 0x04034B50, flags +6, name length +26, extra
//                                     length +28, the name at +30, the data right after
//   data descriptor (after the data)  [signature 0x08074B50] CRC-32, compressed size, size;
//                                     present when flag 0x0008 is set
//
// The central directory is the authority for an entry's method, sizes and CRC (a local header
// written before its data holds zeros there); the local header only says where the data start,
// and its name and data descriptor must agree with the directory. ZIP64 archives (entries or
// archives past 4 GB, which no spreadsheet reaches) and archives split over disks are refused as
// Unsupported. Names flagged UTF-8 (0x0800) are kept as they are, as are unflagged names that
// are plain ASCII or valid UTF-8; other unflagged names are code page 437 and are converted, so
// every name is looked up as UTF-8.
//
// Entry data are read from the file in pieces at their offset and inflated a piece at a time;
// the bytes given are counted, since the stated size comes from the archive and may lie.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <vector>

#include "platform/os/os_error.h"
#include "platform/os/win32_text.h"
#include "platform/os/zip_format.h"
#include "platform/os/zip_reader.h"
#include "platform/runtime/text.h"

namespace os {

namespace {

using namespace zip;

constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint32_t kSeeZip64 = 0xFFFFFFFF;  // a 32-bit field whose value is in the ZIP64 record
constexpr std::uint16_t kSeeZip64Count = 0xFFFF;
constexpr std::size_t kChunk = 64 * 1024;

// The system's OS codes for the failures: 2 file not found, 5 access denied, 8 not enough
// memory (an entry over the caller's bound), 13 invalid data.
constexpr int kCodeNotFound = 2;
constexpr int kCodeUnsupported = 5;
constexpr int kCodeTooLarge = 8;
constexpr int kCodeDamaged = 13;

// Code page 437 from 0x80 up, for the names of archives that predate the UTF-8 flag.
constexpr std::array<char16_t, 128> kCp437High{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::uint32_t get16(const unsigned char* p) { return p[0] | p[1] << 8; }
std::uint32_t get32(const unsigned char* p) { return get16(p) | get16(p + 2) << 16; }

rt::Status damaged(const std::string& what) {
  return rt::Status::error(rt::Status::Kind::Corruption, kCodeDamaged, what);
}

std::string cp437ToUtf8(std::string_view s) {
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const std::uint32_t u = c < 0x80 ? c : kCp437High[c - 0x80];
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Reads `size` bytes at `offset`; false when the file has fewer or the read fails.
bool readAt(HANDLE file, std::uint64_t offset, void* into, std::size_t size) {
  auto* p = static_cast<char*>(into);
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, p, ask, &got, &at) || got == 0) return false;
    p += got;
    offset += got;
    size -= got;
  }
  return true;
}

// What the central directory says of an entry.
struct Entry {
  std::string rawName;  // as stored, to compare with the local header's
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;
};

}  // namespace

struct ZipReader::Impl {
  win32::Handle file;
  std::string path;
  std::uint64_t fileSize = 0;
  std::uint64_t directoryOffset = 0;  // the entries' data all lie before it
  std::vector<Entry> entries;
  std::map<std::string, std::size_t, std::less<>> byName;  // the first entry of each name

  rt::Status readDirectory();
  rt::Result<const Entry*> find(std::string_view name, std::uint64_t maxBytes) const;
  rt::Result<std::uint64_t> dataOffset(const Entry& entry, const std::string& name) const;
};

rt::Status ZipReader::Impl::readDirectory() {
  // The end record is the last thing in the file, followed only by its comment: searched
  // backwards from where a record with no comment would start.
  const std::uint64_t tail = std::min<std::uint64_t>(fileSize, kEndRecordSize + kLongestComment);
  if (tail < kEndRecordSize) return damaged("not a ZIP archive (too short): " + path);
  std::vector<unsigned char> end(static_cast<std::size_t>(tail));
  if (!readAt(file.get(), fileSize - tail, end.data(), end.size())) return damaged("cannot read " + path);
  std::size_t at = end.size() - kEndRecordSize + 1;
  const unsigned char* record = nullptr;
  while (at-- > 0) {
    const unsigned char* p = end.data() + at;
    if (get32(p) == kEndRecordSignature && at + kEndRecordSize + get16(p + 20) == end.size()) {
      record = p;
      break;
    }
  }
  if (record == nullptr) return damaged("not a ZIP archive (no end record): " + path);
  const std::uint64_t recordOffset = fileSize - tail + static_cast<std::uint64_t>(record - end.data());

  const std::uint32_t disk = get16(record + 4), directoryDisk = get16(record + 6);
  const std::uint32_t hereCount = get16(record + 8), count = get16(record + 10);
  const std::uint32_t directorySize = get32(record + 12);
  directoryOffset = get32(record + 16);
  const bool zip64Locator = recordOffset >= kZip64LocatorSize && at >= kZip64LocatorSize &&
                            get32(record - kZip64LocatorSize) == kZip64LocatorSignature;
  if (zip64Locator || count == kSeeZip64Count || directorySize == kSeeZip64 || directoryOffset == kSeeZip64)
    return rt::Status::error(rt::Status::Kind::Unsupported, kCodeUnsupported, "ZIP64 archive: " + path);
  if (disk != 0 || directoryDisk != 0 || hereCount != count)
    return rt::Status::error(rt::Status::Kind::Unsupported, kCodeUnsupported,
                             "archive split over disks: " + path);
  if (directoryOffset + directorySize > recordOffset)
    return damaged("central directory past the end record: " + path);

  std::vector<unsigned char> directory(directorySize);
  if (directorySize > 0 && !readAt(file.get(), directoryOffset, directory.data(), directory.size()))
    return damaged("cannot read the central directory of " + path);
  std::size_t pos = 0;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (pos + kCentralHeaderSize > directory.size() || get32(&directory[pos]) != kCentralHeaderSignature)
      return damaged("central directory entry " + std::to_string(i + 1) + " damaged in " + path);
    const unsigned char* h = &directory[pos];
    const std::size_t nameLength = get16(h + 28), extraLength = get16(h + 30), commentLength = get16(h + 32);
    const std::size_t whole = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (pos + whole > directory.size())
      return damaged("central directory entry " + std::to_string(i + 1) + " runs past the directory in " +
                     path);
    Entry e;
    e.rawName.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLength);
    e.flags = static_cast<std::uint16_t>(get16(h + 8));
    e.method = static_cast<std::uint16_t>(get16(h + 10));
    e.crc = get32(h + 16);
    e.compressedSize = get32(h + 20);
    e.size = get32(h + 24);
    e.localOffset = get32(h + 42);
    if (e.compressedSize == kSeeZip64 || e.size == kSeeZip64 || e.localOffset == kSeeZip64)
      return rt::Status::error(rt::Status::Kind::Unsupported, kCodeUnsupported, "ZIP64 entry in " + path);
    if (e.localOffset + kLocalHeaderSize + e.compressedSize > directoryOffset)
      return damaged("entry " + std::to_string(i + 1) + " lies past the data of " + path);
    std::string name =
        (e.flags & kFlagUtf8Name) || rt::isValidUtf8(e.rawName) ? e.rawName : cp437ToUtf8(e.rawName);
    byName.emplace(std::move(name), entries.size());
    entries.push_back(std::move(e));
    pos += whole;
  }
  if (pos != directory.size()) return damaged("central directory size does not match its entries in " + path);
  return rt::Status::ok();
}

rt::Result<ZipReader> ZipReader::open(std::string_view path) {
  auto impl = std::make_unique<Impl>();
  impl->path = std::string(path);
  impl->file = win32::Handle(::CreateFileW(win32::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!impl->file) {
    const DWORD err = ::GetLastError();
    // A missing folder on the way is a missing file too, as libzip tells it on Linux.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
      return rt::Status::error(rt::Status::Kind::NotFound, kCodeNotFound, "no archive " + impl->path);
    return statusFromWin32(err, impl->path);
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(impl->file.get(), &size)) return lastWin32Error(impl->path);
  impl->fileSize = static_cast<std::uint64_t>(size.QuadPart);
  rt::Status read = impl->readDirectory();
  if (!read.isOk()) return read;
  return ZipReader(std::move(impl));
}

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

bool ZipReader::has(std::string_view entry) const { return impl_->byName.find(entry) != impl_->byName.end(); }

rt::Result<const Entry*> ZipReader::Impl::find(std::string_view name, std::uint64_t maxBytes) const {
  const auto found = byName.find(name);
  if (found == byName.end())
    return rt::Status::error(rt::Status::Kind::NotFound, kCodeNotFound, "no entry " + std::string(name));
  const Entry& e = entries[found->second];
  if (e.flags & (kFlagEncrypted | kFlagStrongEncryption))
    return rt::Status::error(rt::Status::Kind::Unsupported, kCodeUnsupported,
                             "encrypted entry " + std::string(name));
  if (e.method != kMethodStored && e.method != kMethodDeflated)
    return rt::Status::error(
        rt::Status::Kind::Unsupported, kCodeUnsupported,
        "compression method " + std::to_string(e.method) + " of entry " + std::string(name));
  if (e.size > maxBytes)
    return rt::Status::error(rt::Status::Kind::InvalidArgument, kCodeTooLarge,
                             "entry too large " + std::string(name));
  if (e.method == kMethodStored && e.compressedSize != e.size)
    return damaged("stored entry whose two sizes differ: " + std::string(name));
  return &e;
}

// Where the entry's data start, once its local header has been checked against the directory
// (and its data descriptor, when it has one).
rt::Result<std::uint64_t> ZipReader::Impl::dataOffset(const Entry& e, const std::string& name) const {
  unsigned char h[kLocalHeaderSize];
  if (!readAt(file.get(), e.localOffset, h, sizeof h) || get32(h) != kLocalHeaderSignature)
    return damaged("no local header for entry " + name);
  const std::size_t nameLength = get16(h + 26), extraLength = get16(h + 28);
  const std::uint64_t data = e.localOffset + kLocalHeaderSize + nameLength + extraLength;
  if (data + e.compressedSize > directoryOffset) return damaged("entry data past the directory: " + name);
  std::string localName(nameLength, '\0');
  if (!readAt(file.get(), e.localOffset + kLocalHeaderSize, localName.data(), nameLength) ||
      localName != e.rawName)
    return damaged("local header names another entry than " + name);
  if (e.flags & kFlagDataDescriptor) {
    // CRC, compressed size and size, with or without the signature before them.
    unsigned char d[16] = {};
    const std::uint64_t room = directoryOffset - (data + e.compressedSize);
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof d));
    if (length < 12 || !readAt(file.get(), data + e.compressedSize, d, length))
      return damaged("no data descriptor after entry " + name);
    const unsigned char* v = length == 16 && get32(d) == kDataDescriptorSignature ? d + 4 : d;
    if (get32(v) != e.crc || get32(v + 4) != e.compressedSize || get32(v + 8) != e.size)
      return damaged("data descriptor disagrees with the directory for entry " + name);
  }
  return data;
}

struct ZipEntryStream::Impl {
  HANDLE file = nullptr;  // the reader's
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t expectedCrc = 0;
  std::uint64_t stated = 0;  // the size the archive states
  std::uint64_t bound = 0;   // the caller's
  std::uint64_t next = 0;    // offset of the next compressed byte to read
  std::uint64_t compressedLeft = 0;
  std::uint64_t given = 0;
  std::uint32_t crc = 0;
  z_stream z{};
  bool inflating = false;
  std::vector<unsigned char> input;
  rt::Status failure;  // the first failure, given again to every later read
  bool failed = false;
  bool ended = false;

  ~Impl() {
    if (inflating) inflateEnd(&z);
  }
  rt::Status fail(rt::Status status) {
    failed = true;
    failure = status;
    return status;
  }
  // More compressed bytes in `input` (z.next_in); false when the file fails to give them.
  bool refill() {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(compressedLeft, kChunk));
    input.resize(n);
    if (n > 0 && !readAt(file, next, input.data(), n)) return false;
    next += n;
    compressedLeft -= n;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(n);
    return true;
  }
  rt::Result<std::size_t> produce(char* buffer, std::size_t size);
  rt::Status finish();
};

ZipEntryStream::ZipEntryStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipEntryStream::~ZipEntryStream() = default;
ZipEntryStream::ZipEntryStream(ZipEntryStream&&) noexcept = default;
ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&&) noexcept = default;

// Up to `size` bytes of the entry; 0 only at its end (ended is then set).
rt::Result<std::size_t> ZipEntryStream::Impl::produce(char* buffer, std::size_t size) {
  size = std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
  if (method == kMethodStored) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(compressedLeft, size));
    if (n == 0) {
      ended = true;
      return std::size_t{0};
    }
    if (!readAt(file, next, buffer, n)) return damaged("entry cut short: " + name);
    next += n;
    compressedLeft -= n;
    return n;
  }
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = static_cast<uInt>(size);
  while (z.avail_out == size) {
    if (z.avail_in == 0) {
      if (compressedLeft == 0) return damaged("deflated data of entry " + name + " end before their stream");
      if (!refill()) return damaged("entry cut short: " + name);
    }
    const int r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) return damaged("deflated data of entry " + name + " damaged");
  }
  return size - z.avail_out;
}

// The checks at the end of the entry: every byte the archive states, and its CRC-32.
rt::Status ZipEntryStream::Impl::finish() {
  if (given != stated) return damaged("entry " + name + " shorter than its stated size");
  if (crc != expectedCrc) return damaged("CRC-32 of entry " + name + " does not match");
  return rt::Status::ok();
}

rt::Result<std::size_t> ZipEntryStream::read(char* buffer, std::size_t size) {
  Impl& s = *impl_;
  if (s.failed) return s.failure;
  if (s.ended || size == 0) return std::size_t{0};
  auto got = s.produce(buffer, size);
  if (!got) return s.fail(got.status());
  const std::size_t n = got.value();
  s.given += n;
  if (s.given > s.bound)
    return s.fail(
        rt::Status::error(rt::Status::Kind::InvalidArgument, kCodeTooLarge, "entry too large " + s.name));
  if (s.given > s.stated) return s.fail(damaged("entry " + s.name + " longer than its stated size"));
  s.crc =
      static_cast<std::uint32_t>(crc32(s.crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n)));
  if (s.ended) {
    // Bytes the CRC does not vouch for are not handed on.
    rt::Status end = s.finish();
    if (!end.isOk()) return s.fail(end);
  }
  return n;
}

rt::Result<ZipEntryStream> ZipReader::stream(std::string_view entry, std::uint64_t maxBytes) const {
  auto found = impl_->find(entry, maxBytes);
  if (!found) return found.status();
  const Entry& e = *found.value();
  auto impl = std::make_unique<ZipEntryStream::Impl>();
  impl->name = std::string(entry);
  auto data = impl_->dataOffset(e, impl->name);
  if (!data) return data.status();
  impl->file = impl_->file.get();
  impl->method = e.method;
  impl->expectedCrc = e.crc;
  impl->stated = e.size;
  impl->bound = maxBytes;
  impl->next = data.value();
  impl->compressedLeft = e.compressedSize;
  if (e.method == kMethodDeflated) {
    if (inflateInit2(&impl->z, -MAX_WBITS) != Z_OK)
      return rt::Status::error(rt::Status::Kind::IoError, kCodeTooLarge,
                               "no memory to inflate " + impl->name);
    impl->inflating = true;
  }
  return ZipEntryStream(std::move(impl));
}

rt::Result<std::string> ZipReader::read(std::string_view entry, std::uint64_t maxBytes) const {
  auto opened = stream(entry, maxBytes);
  if (!opened) return opened.status();
  // The stated size was checked against the bound: at most that much is reserved.
  std::string data;
  data.reserve(static_cast<std::size_t>(impl_->find(entry, maxBytes).value()->size));
  char piece[kChunk];
  for (;;) {
    auto got = opened->read(piece, sizeof piece);
    if (!got) return got.status();
    if (got.value() == 0) return data;
    data.append(piece, got.value());
  }
}

}  // namespace os
