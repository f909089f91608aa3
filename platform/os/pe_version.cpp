// The PE version-resource reader. Bounds are checked on every read; nothing read from the
// file is trusted as a length or an offset before it is compared with what the file holds.
#include "platform/os/pe_version.h"

#include <algorithm>
#include <array>

#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace os {

namespace {

// e_lfanew is the 4-byte field at this fixed offset of the MZ header.
constexpr std::uint64_t kLfanewOffset = 0x3C;
constexpr std::uint16_t kMagic32 = 0x10B;
constexpr std::uint16_t kMagic64 = 0x20B;
// Index of the resource entry in the data-directory table; the table must have more entries than
// this.
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kSectionHeaderSize = 40;
constexpr std::uint32_t kVersionType = 16;
// The same high bit marks a string name in an entry's first field and a sub-directory in its
// second.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr std::size_t kFixedInfoSize = 52;
// These limits bound how much is allocated and how many entries are scanned, whatever sizes the
// file declares.
constexpr std::uint32_t kMaxVersionSize = 1u << 20;   // a version resource is a few KB
constexpr std::uint32_t kMaxDirectoryEntries = 4096;  // per level, far above real programs
constexpr int kMaxBlockDepth = 4;                     // root, file info, table, string

// Pairs the reader with the file's size, so a read outside [0, size) is refused before the reader
// is called.
class Source {
 public:
  Source(const ByteReader& read, std::uint64_t size) : read_(read), size_(size) {}
  bool bytes(std::uint64_t offset, std::size_t n, void* out) const {
    // Comparing n with size_ - offset only after offset <= size_ holds means offset + n is never
    // formed, so a huge offset such as 0xFFFFFFF0 cannot wrap past the check.
    return offset <= size_ && n <= size_ - offset && read_(offset, n, out);
  }
  std::optional<std::uint16_t> u16(std::uint64_t offset) const {
    unsigned char b[2];
    if (!bytes(offset, 2, b)) return std::nullopt;
    // Little-endian: b[0] is the low byte.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::optional<std::uint32_t> u32(std::uint64_t offset) const {
    unsigned char b[4];
    if (!bytes(offset, 4, b)) return std::nullopt;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }

 private:
  // Held by reference, so a Source must not outlive its ByteReader; in readVersionResource both
  // live for the same call.
  const ByteReader& read_;
  std::uint64_t size_;
};

// A section's place in memory (rva, virtualSize) and in the file (rawOffset, rawSize).
struct Section {
  std::uint32_t rva = 0, virtualSize = 0, rawSize = 0, rawOffset = 0;
};

// The file offset of an RVA inside one section's raw data, with room for `length` bytes.
std::optional<std::uint64_t> fileOffset(const std::vector<Section>& sections, std::uint32_t rva,
                                        std::uint32_t length) {
  for (const Section& s : sections) {
    // A section can be larger in memory than in the file, so membership uses the larger size. The
    // raw-size test below then refuses what lies only in memory. For example, take rva 0x3000,
    // virtualSize 0x2000 and rawSize 0x1000. RVA 0x3800 with length 0x100 gives rawOffset+0x800.
    // RVA 0x4800 is inside the span, but 0x1800 exceeds rawSize, so it gives nothing.
    std::uint64_t span = std::max(s.virtualSize, s.rawSize);
    // rva - s.rva is computed only after rva >= s.rva, so it cannot wrap. The first section whose
    // span holds the RVA decides the answer.
    if (rva < s.rva || rva - s.rva >= span) continue;
    std::uint64_t inside = rva - s.rva;
    if (inside + length > s.rawSize) return std::nullopt;  // past the bytes the file holds
    return static_cast<std::uint64_t>(s.rawOffset) + inside;
  }
  return std::nullopt;
}

// One entry of a resource directory at `dir` (relative to the resource base): by id when
// `wantedId` is given, else the first entry. Returns the entry's offset field.
std::optional<std::uint32_t> directoryEntry(const Source& src, std::uint64_t base, std::uint64_t resSize,
                                            std::uint32_t dir, std::optional<std::uint32_t> wantedId,
                                            std::optional<std::uint32_t> preferredId = std::nullopt) {
  // dir is relative to the resource base, and the 16-byte directory header must fit inside
  // resSize.
  if (dir > resSize || resSize - dir < 16) return std::nullopt;
  auto named = src.u16(base + dir + 12);
  auto ids = src.u16(base + dir + 14);
  if (!named || !ids) return std::nullopt;
  // Named entries come first, then id entries. Their counts are summed in 32 bits, so
  // 0xFFFF+0xFFFF does not wrap.
  std::uint32_t count = static_cast<std::uint32_t>(*named) + *ids;
  // Rejects a table whose 8-byte entries would run past the resource data before any entry is
  // read.
  if (count == 0 || count > kMaxDirectoryEntries || (resSize - dir - 16) / 8 < count) return std::nullopt;
  std::optional<std::uint32_t> first;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto name = src.u32(base + dir + 16 + 8 * i);
    auto target = src.u32(base + dir + 20 + 8 * i);
    if (!name || !target) return std::nullopt;
    const bool isId = (*name & kSubdirectoryBit) == 0;
    // With a wanted id, only id entries are compared; named entries are skipped.
    if (wantedId) {
      if (isId && *name == *wantedId) return target;
      continue;
    }
    // Without a wanted id, the first entry is the fallback, and a preferred id returns at once.
    // For languages 0x0409 then 0x0416 with 0x0416 preferred, the second is returned; with only
    // 0x0409, the first.
    if (!first) first = target;
    if (preferredId && isId && *name == *preferredId) return target;
  }
  return wantedId ? std::nullopt : first;
}

// Surrogate pairs are joined and unpaired halves become U+FFFD before UTF-8 encoding.
std::string utf16ToUtf8(const std::vector<std::uint16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone half of a pair
    }
    // Each code point takes one to four bytes by range; for example, U+00E3 gives 0xC0|3 = C3,
    // then 0x80|0x23 = A3.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A version block inside the resource bytes.
struct Block {
  std::string key;
  std::size_t valueStart = 0, valueLength = 0;  // the value's bytes (binary) or its room (text)
  // Children lie in [childrenStart, end); end is the block's start plus its declared length.
  std::size_t childrenStart = 0, end = 0;
  // 1 means text, 0 binary; any other value is treated as binary.
  std::uint16_t type = 0;
};

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
std::size_t align4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

// Does no bounds check: callers must make sure i + 1 < d.size().
std::uint16_t at16(const std::vector<unsigned char>& d, std::size_t i) {
  return static_cast<std::uint16_t>(d[i] | d[i + 1] << 8);
}

// Reads the UTF-16 text at [begin, end) up to its terminating 0; nothing without one.
std::optional<std::pair<std::string, std::size_t>> textAt(const std::vector<unsigned char>& d,
                                                          std::size_t begin, std::size_t end) {
  std::vector<std::uint16_t> units;
  // i + 1 < end keeps a lone byte at an odd end from being read. The returned position is just
  // past the 0 unit, for blockAt to align.
  for (std::size_t i = begin; i + 1 < end; i += 2) {
    std::uint16_t u = at16(d, i);
    if (u == 0) return std::make_pair(utf16ToUtf8(units), i + 2);
    units.push_back(u);
  }
  return std::nullopt;
}

std::optional<Block> blockAt(const std::vector<unsigned char>& d, std::size_t start, std::size_t limit) {
  // The 6-byte header (length, value length, type) must fit before any of it is read.
  if (start + 6 > limit) return std::nullopt;
  Block b;
  std::size_t length = at16(d, start);
  // A length under 6 cannot hold the header. Refusing it also guarantees end > start, which
  // childrenOf relies on to advance.
  if (length < 6 || start + length > limit) return std::nullopt;
  b.end = start + length;
  std::size_t valueLength = at16(d, start + 2);
  b.type = at16(d, start + 4);
  auto key = textAt(d, start + 6, b.end);
  if (!key) return std::nullopt;
  b.key = key->first;
  // Example: key "VS_VERSION_INFO" at 6 takes 16 units, or 32 bytes, ending at 38, so the value
  // starts at align4(38) = 40.
  b.valueStart = std::min(align4(key->second), b.end);
  // Text values count their length in UTF-16 units (some tools write bytes); the value never
  // reaches past the block.
  std::size_t valueBytes = b.type == 1 ? valueLength * 2 : valueLength;
  b.valueLength = std::min(valueBytes, b.end - b.valueStart);
  b.childrenStart = std::min(align4(b.valueStart + b.valueLength), b.end);
  return b;
}

// Siblings are read one after another, each starting on a 4-byte boundary. The first malformed
// block stops the list, and the blocks before it are kept.
std::vector<Block> childrenOf(const std::vector<unsigned char>& d, const Block& parent) {
  std::vector<Block> out;
  for (std::size_t at = parent.childrenStart; at + 6 <= parent.end;) {
    auto child = blockAt(d, at, parent.end);
    if (!child) break;
    // Each block spans at least 6 bytes, so at grows every pass and the loop ends.
    at = align4(child->end);
    out.push_back(std::move(*child));
  }
  return out;
}

std::string dotted(std::uint32_t ms, std::uint32_t ls) {
  return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
         std::to_string(ls & 0xFFFF);
}

// Like at16, unchecked: it needs i + 3 < d.size().
std::uint32_t at32(const std::vector<unsigned char>& d, std::size_t i) {
  return static_cast<std::uint32_t>(at16(d, i)) | static_cast<std::uint32_t>(at16(d, i + 2)) << 16;
}

std::optional<VersionResource> parseVersionInfo(const std::vector<unsigned char>& d) {
  auto root = blockAt(d, 0, d.size());
  if (!root || root->key != "VS_VERSION_INFO") return std::nullopt;
  VersionResource v;
  // valueLength is clamped to the block, so at least 52 value bytes keep the reads up to
  // valueStart+24 inside the data.
  if (root->valueLength >= kFixedInfoSize && at32(d, root->valueStart) == kFixedInfoSignature) {
    v.fixedFileVersion = dotted(at32(d, root->valueStart + 8), at32(d, root->valueStart + 12));
    v.fixedProductVersion = dotted(at32(d, root->valueStart + 16), at32(d, root->valueStart + 20));
  }
  for (const Block& info : childrenOf(d, *root)) {
    if (info.key != "StringFileInfo") continue;
    std::vector<Block> tables = childrenOf(d, info);
    const Block* chosen = nullptr;
    for (const Block& t : tables)
      if (t.key.size() >= 4 && (t.key.compare(0, 4, "0416") == 0)) chosen = chosen ? chosen : &t;
    if (!chosen && !tables.empty()) chosen = &tables.front();
    if (!chosen) continue;
    v.language = chosen->key;
    for (const Block& s : childrenOf(d, *chosen)) {
      std::string value;
      // A string without a value, or without a terminating 0, is kept with "".
      if (s.valueLength > 0)
        if (auto text = textAt(d, s.valueStart, s.end)) value = text->first;
      v.strings.emplace_back(s.key, value);
    }
    // Only the first StringFileInfo child is used.
    break;
  }
  // Both fixed versions are set together, so this gives nothing when the file has neither fixed
  // info nor strings.
  if (v.fixedProductVersion.empty() && v.strings.empty()) return std::nullopt;
  return v;
}

}  // namespace

// Blank means only spaces and tabs: "  " falls back to the fixed product version.
std::string VersionResource::productVersion() const {
  std::string text = string("ProductVersion");
  if (text.find_first_not_of(" \t") != std::string::npos) return text;
  return fixedProductVersion;
}

// A linear scan in file order, so with duplicate keys the first one wins.
std::string VersionResource::string(std::string_view key) const {
  for (const auto& [k, value] : strings)
    if (k == key) return value;
  return "";
}

// Walks MZ, PE signature, optional header, resource entry, section table, then three directory
// levels to the data, and parses that. Any failed step gives nothing.
std::optional<VersionResource> readVersionResource(const ByteReader& read, std::uint64_t fileSize) {
  Source src(read, fileSize);
  std::array<unsigned char, 2> mz{};
  if (!src.bytes(0, 2, mz.data()) || mz[0] != 'M' || mz[1] != 'Z') return std::nullopt;
  auto lfanew = src.u32(kLfanewOffset);
  auto signature = lfanew ? src.u32(*lfanew) : std::nullopt;
  if (!signature || *signature != 0x00004550u) return std::nullopt;  // "PE\0\0"
  // The COFF header follows the 4-byte signature, and the optional header follows the 20-byte COFF
  // header.
  const std::uint64_t coff = *lfanew + 4ull;
  auto sectionCount = src.u16(coff + 2);
  auto optionalSize = src.u16(coff + 16);
  const std::uint64_t opt = coff + 20;
  auto magic = src.u16(opt);
  if (!sectionCount || !optionalSize || !magic) return std::nullopt;
  std::uint64_t countAt = 0, directoriesAt = 0;
  // The directory count and table sit 16 bytes further on in the 64-bit layout, whose earlier
  // fields are wider.
  if (*magic == kMagic32) {
    countAt = opt + 92;
    directoriesAt = opt + 96;
  } else if (*magic == kMagic64) {
    countAt = opt + 108;
    directoriesAt = opt + 112;
  } else {
    return std::nullopt;
  }
  auto directoryCount = src.u32(countAt);
  if (!directoryCount || *directoryCount <= kResourceDirectory) return std::nullopt;
  // The resource entry must lie within the optional header's declared size, not merely within the
  // file.
  if (directoriesAt + 8ull * (kResourceDirectory + 1) > opt + *optionalSize) return std::nullopt;
  auto resRva = src.u32(directoriesAt + 8 * kResourceDirectory);
  auto resSize = src.u32(directoriesAt + 8 * kResourceDirectory + 4);
  if (!resRva || !resSize || *resRva == 0 || *resSize == 0) return std::nullopt;

  std::vector<Section> sections;
  // Every header read is bounds-checked, so a patched count of 0xFFFF fails at the first header
  // past the end.
  for (std::uint32_t i = 0; i < *sectionCount; ++i) {
    // Headers start at the declared optional-header size, whatever the magic implied.
    const std::uint64_t h = opt + *optionalSize + static_cast<std::uint64_t>(i) * kSectionHeaderSize;
    auto vsize = src.u32(h + 8), rva = src.u32(h + 12), rsize = src.u32(h + 16), roff = src.u32(h + 20);
    if (!vsize || !rva || !rsize || !roff) return std::nullopt;
    sections.push_back({*rva, *vsize, *rsize, *roff});
  }
  // At least the 16-byte directory header must lie in the section's raw bytes.
  auto resBase = fileOffset(sections, *resRva, 16);
  if (!resBase) return std::nullopt;
  // The resource directory may be declared longer than the section holds: keep to the file.
  const std::uint64_t resLimit = std::min<std::uint64_t>(*resSize, fileSize - *resBase);

  // Level one picks type 16, which must lead to a sub-directory.
  auto typeEntry = directoryEntry(src, *resBase, resLimit, 0, kVersionType);
  if (!typeEntry || !(*typeEntry & kSubdirectoryBit)) return std::nullopt;
  // Level two takes the first name, whatever its id.
  auto nameEntry = directoryEntry(src, *resBase, resLimit, *typeEntry & ~kSubdirectoryBit, std::nullopt);
  if (!nameEntry || !(*nameEntry & kSubdirectoryBit)) return std::nullopt;
  // Level three prefers language 0x0416, else takes the first.
  auto langEntry =
      directoryEntry(src, *resBase, resLimit, *nameEntry & ~kSubdirectoryBit, std::nullopt, 0x0416);
  // The leaf must be data, not a sub-directory, and its 8-byte entry (RVA, size) must fit within
  // the limit.
  if (!langEntry || (*langEntry & kSubdirectoryBit) || *langEntry > resLimit || resLimit - *langEntry < 8)
    return std::nullopt;
  auto dataRva = src.u32(*resBase + *langEntry);
  auto dataSize = src.u32(*resBase + *langEntry + 4);
  // At least 6 bytes are needed for a block header, and at most kMaxVersionSize keeps the
  // allocation bounded.
  if (!dataRva || !dataSize || *dataSize < 6 || *dataSize > kMaxVersionSize) return std::nullopt;
  // The whole resource is resolved at once, so it must lie in one section's raw bytes.
  auto dataAt = fileOffset(sections, *dataRva, *dataSize);
  if (!dataAt) return std::nullopt;
  std::vector<unsigned char> data(*dataSize);
  if (!src.bytes(*dataAt, data.size(), data.data())) return std::nullopt;
  return parseVersionInfo(data);
}

std::optional<VersionResource> readVersionResource(std::string_view path) {
  // findCase lets a Windows-form path name a file whose case on disk differs.
  auto file = File::open(findCase(path), Access::Read);
  if (!file) return std::nullopt;
  auto size = file.value().size();
  // Fails when the size cannot be obtained; an empty file fails later at the MZ check.
  if (!size) return std::nullopt;
  const File& f = file.value();
  // f is captured by reference, which holds because read is used only within this call. A short
  // read counts as a failed read.
  ByteReader read = [&f](std::uint64_t offset, std::size_t n, void* out) {
    auto got = f.readAt(offset, out, n);
    return got && got.value() == n;
  };
  return readVersionResource(read, size.value());
}

}  // namespace os
