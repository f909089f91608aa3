// The ZIP writer on Windows, on zlib's raw deflate (Debian ships no libzip for mingw). The
// archive's records are laid out here as the ZIP format describes them: for each entry a local
// header, its data (deflated, and encrypted behind a 12-byte header when there is a password)
// and a data descriptor with the CRC-32 and the sizes, known only once the file has been read;
// then the central directory and the end record. Without ZIP64 records a file or an archive
// past 4 GB cannot be described, so such a file is refused by name instead of written wrong.
//
// Each file is opened only when its turn comes (10 000 files never hold 10 000 handles) and read
// in chunks; the output goes through one buffer, so memory stays flat whatever the sizes.
// clang-format off
#include <windows.h>
#include <bcrypt.h>  // after windows.h, whose types it uses
// clang-format on
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/zip_format.h"
#include "platform/os/zip_writer.h"
#include "platform/runtime/text.h"

namespace os {

namespace {

using namespace zip;

constexpr std::uint16_t kVersion20 = 20;  // deflate, folders and the traditional encryption
// The largest size or offset the classic fields hold (the all-ones value means "see ZIP64").
constexpr std::uint64_t kLargest = 0xFFFFFFFEu;
constexpr std::size_t kMostEntries = 0xFFFF;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kEncryptionHeader = 12;

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The traditional PKWARE cipher: three keys stirred by every plain byte, the stream byte taken
// from the third.
class TraditionalCipher {
 public:
  explicit TraditionalCipher(std::string_view password) {
    for (char c : password) stir(static_cast<unsigned char>(c));
  }
  void encrypt(unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char plain = data[i];
      data[i] = static_cast<unsigned char>(plain ^ streamByte());
      stir(plain);
    }
  }

 private:
  std::uint32_t crcStep(std::uint32_t crc, unsigned char b) const {
    return table_[(crc ^ b) & 0xFF] ^ (crc >> 8);
  }
  void stir(unsigned char b) {
    k0_ = crcStep(k0_, b);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = crcStep(k2_, static_cast<unsigned char>(k1_ >> 24));
  }
  unsigned char streamByte() const {
    const std::uint32_t t = (k2_ & 0xFFFF) | 2;
    return static_cast<unsigned char>(((t * (t ^ 1)) >> 8) & 0xFF);
  }

  const z_crc_t* table_ = get_crc_table();
  std::uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

// Plain ASCII needs no flag; other bytes get it only when they are UTF-8.
std::uint16_t nameFlag(std::string_view name) {
  const bool ascii =
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return !ascii && rt::isValidUtf8(name) ? kFlagUtf8Name : 0;
}

struct Facts {
  bool folder = false;
  std::uint64_t size = 0;
  FILETIME modified{};
  DWORD attributes = 0;
};

rt::Result<Facts> factsOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d))
    return statusFromWin32(::GetLastError(), path);
  Facts f;
  f.folder = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  f.size = (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  f.modified = d.ftLastWriteTime;
  f.attributes = d.dwFileAttributes;
  return f;
}

// The DOS date and time (local, two-second steps) of a modification time; a time before 1980,
// which the format cannot hold, becomes 1 January 1980.
std::pair<std::uint16_t, std::uint16_t> dosDateTime(const FILETIME& modified) {
  constexpr std::pair<std::uint16_t, std::uint16_t> kFirstDay{(1 << 5) | 1, 0};
  FILETIME local{};
  SYSTEMTIME st{};
  WORD date = 0, time = 0;
  if (!::FileTimeToLocalFileTime(&modified, &local) || !::FileTimeToSystemTime(&local, &st) ||
      st.wYear < 1980 || !::FileTimeToDosDateTime(&local, &date, &time))
    return kFirstDay;
  return {date, time};
}

// A folder's identity on its volume, so that a folder met again through a junction or a link is
// entered once.
using FolderId = std::tuple<DWORD, DWORD, DWORD>;
std::optional<FolderId> folderIdOf(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// One entry to write: a file of the list (looked at only when its turn comes, so a file that
// vanishes meanwhile is named then) or an entry of a folder walk, with the facts found.
struct PlannedEntry {
  std::string path;
  std::string name;
  std::optional<Facts> facts;
};

class EntryPlan {
 public:
  explicit EntryPlan(const ZipRequest& request) : request_(request) {}

  rt::Status build(std::string& failedPath) {
    for (const std::string& path : request_.files) {
      const std::string name = zipEntryName(path);
      if (name.empty()) {
        failedPath = path;
        return rt::Status::error(rt::Status::Kind::InvalidArgument, 2, path + ": not a file name");
      }
      auto facts = factsOf(path);
      if (request_.wholeFolders && facts && facts->folder) {
        if (rt::Status s = addFolder(path, name, *facts, failedPath); !s) return s;
      } else {
        entries_.push_back({path, name, std::nullopt});
      }
    }
    return rt::Status::ok();
  }

  const std::vector<PlannedEntry>& entries() const { return entries_; }

 private:
  rt::Status addFolder(const std::string& path, const std::string& name, const Facts& facts,
                       std::string& failedPath) {
    if (auto id = folderIdOf(path); id && !seenFolders_.insert(*id).second) return rt::Status::ok();
    entries_.push_back({path, name + "/", facts});
    auto listed = listFolder(path, true);
    if (!listed) {
      failedPath = path;
      return listed.status();
    }
    for (const DirEntry& e : listed.value()) {  // in name order
      const std::string childPath = path + "\\" + e.name;
      const std::string childName = name + "/" + e.name;
      auto child = factsOf(childPath);
      if (!child) {
        failedPath = childPath;
        return child.status();
      }
      if (child->folder) {
        if (rt::Status s = addFolder(childPath, childName, *child, failedPath); !s) return s;
      } else {
        entries_.push_back({childPath, childName, *child});
      }
    }
    return rt::Status::ok();
  }

  const ZipRequest& request_;
  std::vector<PlannedEntry> entries_;
  std::set<FolderId> seenFolders_;
};

// What the central directory repeats of an entry written.
struct WrittenEntry {
  std::string name;
  std::uint16_t flags = 0, method = 0, time = 0, date = 0;
  std::uint32_t crc = 0, compressed = 0, size = 0, attributes = 0, offset = 0;
};

// The archive being written: records appended through one buffer into the temporary file. A
// failure of the file itself is reported under the archive's final name.
class ArchiveOut {
 public:
  ArchiveOut(File file, std::string archive) : file_(std::move(file)), archive_(std::move(archive)) {}

  std::uint64_t offset() const { return written_ + buffer_.size(); }
  rt::Status append(const void* data, std::size_t size) {
    buffer_.append(static_cast<const char*>(data), size);
    return buffer_.size() >= kChunk ? flush() : rt::Status::ok();
  }
  rt::Status append(const std::string& bytes) { return append(bytes.data(), bytes.size()); }
  rt::Status flush() {
    if (buffer_.empty()) return rt::Status::ok();
    if (rt::Status s = file_.writeAt(written_, buffer_.data(), buffer_.size()); !s) return onArchive(s);
    written_ += buffer_.size();
    buffer_.clear();
    return rt::Status::ok();
  }
  rt::Status finish() {
    if (rt::Status s = flush(); !s) return s;
    if (rt::Status s = file_.sync(); !s) return onArchive(s);
    file_.close();
    return rt::Status::ok();
  }
  // The OS reason kept, the temporary name (which the caller never sees) replaced by the final.
  rt::Status onArchive(const rt::Status& s) const { return onArchive(s, file_.path()); }
  rt::Status onArchive(const rt::Status& s, const std::string& temp) const {
    std::string message = s.message();
    if (!temp.empty() && message.compare(0, temp.size(), temp) == 0)
      message = archive_ + message.substr(temp.size());
    return rt::Status::error(s.kind(), s.osCode(), message);
  }

 private:
  File file_;
  std::string archive_;
  std::uint64_t written_ = 0;
  std::string buffer_;
};

rt::Status tooLarge(const std::string& path, const std::string& what) {
  return rt::Status::error(
      rt::Status::Kind::Unsupported, 223,
      path + ": " + what + " past 4 GB, more than a ZIP archive without ZIP64 records holds");
}

class ZipWriter {
 public:
  ZipWriter(const ZipRequest& request, ArchiveOut& out, std::string& failedPath)
      : request_(request), out_(out), failedPath_(failedPath) {}

  rt::Status write(const std::vector<PlannedEntry>& entries) {
    if (entries.size() > kMostEntries) {
      return rt::Status::error(
          rt::Status::Kind::Unsupported, 223,
          request_.archive +
              ": more than 65535 entries, more than a ZIP archive without ZIP64 records holds");
    }
    std::set<std::string> names;
    std::size_t fileIndex = 0;
    for (const PlannedEntry& e : entries) {
      if (!names.insert(e.name).second) {
        failedPath_ = e.path;
        return rt::Status::error(rt::Status::Kind::Exists, 80,
                                 e.path + ": another file of the list has the name " + e.name);
      }
      rt::Status s = e.facts && e.facts->folder ? writeFolder(e) : writeFile(e, fileIndex++);
      if (!s) return s;
    }
    return writeCentralDirectory();
  }

 private:
  std::string localHeader(const WrittenEntry& w) const {
    std::string h;
    put32(h, kLocalHeaderSignature);
    put16(h, kVersion20);
    put16(h, w.flags);
    put16(h, w.method);
    put16(h, w.time);
    put16(h, w.date);
    put32(h, w.crc);  // zero for a file: its data descriptor carries them
    put32(h, w.compressed);
    put32(h, w.size);
    put16(h, static_cast<std::uint32_t>(w.name.size()));
    put16(h, 0);  // no extra field
    return h + w.name;
  }

  rt::Status startEntry(WrittenEntry& w, const std::string& name, const Facts& facts, std::uint16_t flags) {
    if (out_.offset() > kLargest) return tooLarge(request_.archive, "the archive would grow");
    w.name = name;
    w.flags = flags | nameFlag(name);
    std::tie(w.date, w.time) = dosDateTime(facts.modified);
    w.attributes = facts.attributes & 0xFF;  // the DOS attribute byte (read-only, hidden, folder, archive)
    w.offset = static_cast<std::uint32_t>(out_.offset());
    return out_.append(localHeader(w));
  }

  rt::Status writeFolder(const PlannedEntry& e) {
    WrittenEntry w;
    w.method = kMethodStored;
    if (rt::Status s = startEntry(w, e.name, *e.facts, 0); !s) return s;
    written_.push_back(std::move(w));
    return rt::Status::ok();
  }

  rt::Status writeFile(const PlannedEntry& e, std::size_t index) {
    // A failure of the file read names the file; one of the archive written, the archive.
    auto ofFile = [&](rt::Status s) {
      failedPath_ = e.path;
      return s;
    };
    auto facts = e.facts ? rt::Result<Facts>(*e.facts) : factsOf(e.path);
    if (!facts) return ofFile(facts.status());
    if (facts->folder)
      return ofFile(statusFromWin32(ERROR_ACCESS_DENIED, e.path));  // a folder is no file to pack
    if (facts->size > kLargest) return ofFile(tooLarge(e.path, "a file"));
    auto in = File::open(e.path, Access::Read);
    if (!in) return ofFile(in.status());
    const std::uint64_t size = facts->size;
    const bool encrypted = !request_.password.empty();

    WrittenEntry w;
    w.method = kMethodDeflated;
    if (rt::Status s = startEntry(w, e.name, *facts, kFlagDataDescriptor | (encrypted ? kFlagEncrypted : 0));
        !s)
      return s;
    std::optional<TraditionalCipher> cipher;
    std::uint64_t compressed = 0;
    if (encrypted) {
      // Eleven random bytes, then the check byte a reader compares after decrypting the header:
      // with the CRC known only after the data, it is the high byte of the DOS time.
      std::array<unsigned char, kEncryptionHeader> header{};
      if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, header.data(), kEncryptionHeader - 1,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return rt::Status::error(rt::Status::Kind::IoError, 31,
                                 request_.archive + ": no random bytes for the encryption header");
      header[kEncryptionHeader - 1] = static_cast<unsigned char>(w.time >> 8);
      cipher.emplace(request_.password);
      cipher->encrypt(header.data(), header.size());
      if (rt::Status s = out_.append(header.data(), header.size()); !s) return s;
      compressed = kEncryptionHeader;
    }

    z_stream z{};
    if (deflateInit2(&z, std::clamp(request_.level, 1, 9), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
      return rt::Status::error(rt::Status::Kind::IoError, 8, e.path + ": the compressor could not start");
    struct End {
      z_stream& z;
      ~End() { deflateEnd(&z); }
    } end{z};

    std::vector<unsigned char> input(kChunk), output(kChunk);
    std::uint32_t crc = crc32(0, nullptr, 0);
    std::uint64_t done = 0;
    if (request_.progress) request_.progress(index, 0, size);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
      // Reads at most the size found: a file that grows meanwhile is packed as it was; one that
      // shrinks fails rather than leaving an entry whose sizes lie.
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
      std::size_t got = 0;
      if (wanted > 0) {
        auto n = in->readAt(done, input.data(), wanted);
        if (!n) return ofFile(n.status());
        got = n.value();
        if (got == 0)
          return ofFile(rt::Status::error(rt::Status::Kind::EndOfFile, 38,
                                          e.path + ": the file shrank while it was being packed"));
        crc = crc32(crc, input.data(), static_cast<uInt>(got));
        done += got;
      }
      flush = done == size ? Z_FINISH : Z_NO_FLUSH;
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(got);
      int result = Z_OK;
      do {
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR)
          return rt::Status::error(rt::Status::Kind::IoError, 8, e.path + ": the compressor failed");
        const std::size_t produced = output.size() - z.avail_out;
        if (cipher) cipher->encrypt(output.data(), produced);
        if (rt::Status s = out_.append(output.data(), produced); !s) return s;
        compressed += produced;
      } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
      if (got > 0 && request_.progress) request_.progress(index, done, size);
    }
    if (compressed > kLargest || out_.offset() > kLargest)
      return tooLarge(request_.archive, "the archive would grow");

    w.crc = crc;
    w.compressed = static_cast<std::uint32_t>(compressed);
    w.size = static_cast<std::uint32_t>(size);
    std::string descriptor;
    put32(descriptor, kDataDescriptorSignature);
    put32(descriptor, w.crc);
    put32(descriptor, w.compressed);
    put32(descriptor, w.size);
    if (rt::Status s = out_.append(descriptor); !s) return s;
    written_.push_back(std::move(w));
    return rt::Status::ok();
  }

  rt::Status writeCentralDirectory() {
    const std::uint64_t start = out_.offset();
    for (const WrittenEntry& w : written_) {
      std::string c;
      put32(c, kCentralHeaderSignature);
      put16(c, kVersion20);  // made by: MS-DOS attributes (high byte 0), version 2.0
      put16(c, kVersion20);
      put16(c, w.flags);
      put16(c, w.method);
      put16(c, w.time);
      put16(c, w.date);
      put32(c, w.crc);
      put32(c, w.compressed);
      put32(c, w.size);
      put16(c, static_cast<std::uint32_t>(w.name.size()));
      put16(c, 0);  // extra field
      put16(c, 0);  // comment
      put16(c, 0);  // disk number
      put16(c, 0);  // internal attributes
      put32(c, w.attributes);
      put32(c, w.offset);
      c += w.name;
      if (rt::Status s = out_.append(c); !s) return s;
    }
    const std::uint64_t end = out_.offset();
    if (end > kLargest) return tooLarge(request_.archive, "the archive would grow");
    std::string r;
    put32(r, kEndRecordSignature);
    put16(r, 0);  // this disk
    put16(r, 0);  // the disk the central directory starts on
    put16(r, static_cast<std::uint32_t>(written_.size()));
    put16(r, static_cast<std::uint32_t>(written_.size()));
    put32(r, static_cast<std::uint32_t>(end - start));
    put32(r, static_cast<std::uint32_t>(start));
    put16(r, 0);  // no comment
    return out_.append(r);
  }

  const ZipRequest& request_;
  ArchiveOut& out_;
  std::string& failedPath_;
  std::vector<WrittenEntry> written_;
};

rt::Status packInto(const ZipRequest& request, const std::string& target, std::string& failedPath) {
  failedPath = request.archive;
  EntryPlan plan(request);
  if (rt::Status s = plan.build(failedPath); !s) return s;
  auto file = File::open(target, Access::ReadWrite);
  if (!file) return ArchiveOut(File(), request.archive).onArchive(file.status(), target);
  ArchiveOut out(std::move(file.value()), request.archive);
  ZipWriter writer(request, out, failedPath);
  if (rt::Status s = writer.write(plan.entries()); !s) return s;
  failedPath = request.archive;
  return out.finish();  // the whole archive reaches the disk before it takes the final name
}

}  // namespace

std::string zipEntryName(std::string_view path) { return std::string(path.substr(fileNameStart(path))); }

rt::Status writeZip(const ZipRequest& request, std::string* failedPath) {
  std::string failed = request.archive;
  const std::string archive = request.archive;
  const std::size_t cut = fileNameStart(archive);
  const std::string folder = cut == 0 ? "." : archive.substr(0, cut);
  if (failedPath) *failedPath = archive;
  auto temp = createTempFile(folder, "ZIP");
  if (!temp) {
    // The reason under the archive's name: the temporary name was never the caller's.
    const std::string& message = temp.status().message();
    const std::size_t reason = message.find(": ");
    return rt::Status::error(
        temp.status().kind(), temp.status().osCode(),
        archive + ": " + (reason == std::string::npos ? message : message.substr(reason + 2)));
  }
  const std::string target = temp.value();
  rt::Status status = packInto(request, target, failed);
  if (status) status = rename(target, archive);
  if (!status) {
    remove(target);
    if (failedPath) *failedPath = failed;
    return status;
  }
  syncFolder(folder);
  return rt::Status::ok();
}

}  // namespace os
