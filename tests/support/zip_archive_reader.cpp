/*
 * Reads a whole ZIP archive into memory and walks from the end record through the central
 * directory. Each entry's local header, and its data descriptor when flag bit 3 is set, is checked
 * against the central entry. Encrypted entries (flag bit 0) are decrypted, their check byte is
 * compared and the 12-byte header is dropped. Method 8 is inflated with zlib, and the size and
 * CRC-32 are compared. Archive-level disagreements go to problems, and per-entry ones clear
 * passed.
 */
#include "tests/support/zip_archive_reader.h"

#include <zlib.h>

#include "tests/support/temp_dir.h"

namespace testsupport {

namespace {

// Little-endian reads through at(), so an offset past the end of the archive throws
// std::out_of_range instead of reading outside the string.
std::uint32_t get16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}
std::uint32_t get32(const std::string& b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// The traditional cipher read side: the stream byte decrypts, the plain byte stirs the keys.
class Decryptor {
 public:
  explicit Decryptor(const std::string& password) {
    for (char c : password) stir(static_cast<unsigned char>(c));
  }
  // Each byte is XORed with a key-stream byte taken from k2_, and then the decrypted byte, not the
  // stored one, updates the keys. Bytes must therefore be decrypted in order from the start of the
  // entry's data.
  std::string decrypt(std::string data) {
    for (char& c : data) {
      const std::uint32_t t = (k2_ & 0xFFFF) | 2;
      c = static_cast<char>(static_cast<unsigned char>(c) ^ (((t * (t ^ 1)) >> 8) & 0xFF));
      stir(static_cast<unsigned char>(c));
    }
    return data;
  }

 private:
  static std::uint32_t crcByte(std::uint32_t crc, unsigned char b) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
  }
  void stir(unsigned char b) {
    k0_ = crcByte(k0_, b);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = crcByte(k2_, static_cast<unsigned char>(k1_ >> 24));
  }
  std::uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

// Raw deflate, with negative window bits and no zlib header. ok turns false if init or any inflate
// call fails, or if input is left over after the stream ends.
std::string inflated(const std::string& raw, bool& ok) {
  z_stream z{};
  ok = inflateInit2(&z, -MAX_WBITS) == Z_OK;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  char buf[65536];
  int r = Z_OK;
  while (ok && r != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    ok = r == Z_OK || r == Z_STREAM_END;
    out.append(buf, sizeof buf - z.avail_out);
  }
  ok = ok && z.avail_in == 0;
  inflateEnd(&z);
  return out;
}

}  // namespace

std::vector<ZipEntry> readZipArchive(const std::string& path, const std::string& password,
                                     std::string& problems) {
  const std::string b = readFile(path);
  std::vector<ZipEntry> entries;
  // The end record is looked for only in the last 22 bytes, so an archive whose end record is
  // followed by a comment is reported as missing it.
  if (b.size() < 22 || get32(b, b.size() - 22) != 0x06054B50) {
    problems += "no end record at the end;";
    return entries;
  }
  const std::size_t end = b.size() - 22;
  const std::uint32_t count = get16(b, end + 10), cdSize = get32(b, end + 12), cdStart = get32(b, end + 16);
  // The two entry counts must agree, and the central directory must end exactly where the end
  // record starts. A mismatch is only noted, and reading goes on from cdStart for count entries.
  if (get16(b, end + 8) != count || cdStart + cdSize != end)
    problems += "the end record's counts or offsets;";
  std::size_t at = cdStart;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (get32(b, at) != 0x02014B50) {
      problems += "central header " + std::to_string(i) + ";";
      break;
    }
    ZipEntry e;
    e.flags = get16(b, at + 8);
    e.method = get16(b, at + 10);
    e.time = get16(b, at + 12);
    e.date = get16(b, at + 14);
    e.crc = get32(b, at + 16);
    e.compressed = get32(b, at + 20);
    e.size = get32(b, at + 24);
    const std::uint32_t nameLength = get16(b, at + 28), extra = get16(b, at + 30),
                        comment = get16(b, at + 32);
    e.attributes = get32(b, at + 38);
    const std::uint32_t local = get32(b, at + 42);
    e.name = b.substr(at + 46, nameLength);
    // Skips the fixed 46-byte header plus the name, extra field and comment to reach the next
    // central entry.
    at += 46 + nameLength + extra + comment;

    bool ok = get32(b, local) == 0x04034B50 && get16(b, local + 6) == e.flags &&
              get16(b, local + 8) == e.method && get16(b, local + 10) == e.time &&
              get16(b, local + 12) == e.date && b.substr(local + 30, get16(b, local + 26)) == e.name;
    // The local header's own name and extra lengths decide where the data starts, since its extra
    // field may differ in length from the central one.
    const std::size_t data = local + 30 + get16(b, local + 26) + get16(b, local + 28);
    std::string raw = b.substr(data, e.compressed);
    if (e.flags & 8) {
      const std::size_t d = data + e.compressed;
      ok = ok && get32(b, d) == 0x08074B50 && get32(b, d + 4) == e.crc && get32(b, d + 8) == e.compressed &&
           get32(b, d + 12) == e.size;
    }
    if (e.flags & 1) {
      raw = Decryptor(password).decrypt(raw);
      const auto check = static_cast<unsigned char>(raw.at(11));
      // The last of the 12 decrypted header bytes must equal the CRC's top byte, or the time's
      // high byte when a data descriptor follows. An entry shorter than 12 bytes makes at(11)
      // throw.
      ok = ok && check == ((e.flags & 8) ? (e.time >> 8) & 0xFF : e.crc >> 24);
      raw = raw.substr(12);
    }
    bool inflatedOk = true;
    e.content = e.method == 8 ? inflated(raw, inflatedOk) : raw;
    e.passed = ok && inflatedOk && e.content.size() == e.size &&
               crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                     static_cast<uInt>(e.content.size())) == e.crc;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string zipSummary(const std::string& archive, const std::string& password, const std::string& large) {
  std::string problems, out;
  for (const ZipEntry& e : readZipArchive(archive, password, problems)) {
    const std::string content = e.content.size() <= 64
                                    ? e.content
                                    : std::to_string(e.content.size()) + " bytes" +
                                          (e.content == large ? " as written" : " that differ");
    out += e.name + "|" + std::to_string(e.method) + "|" + std::to_string(e.flags & 1) + "|" + content + "|" +
           (e.passed ? "ok" : "bad") + "\n";
  }
  return problems + out;
}

}  // namespace testsupport
