// Digests written as text, and the file read in pieces for them, the same on every host.
#include "platform/os/file_digest.h"

#include <vector>

#include "platform/os/file_pieces.h"

namespace os {

// Leading blanks and trailing blanks and line ends are stripped, so a line read with its CR/LF
// still parses. After that exactly 64 digits must remain.
std::optional<Sha256> parseSha256(std::string_view hex) {
  while (!hex.empty() && (hex.front() == ' ' || hex.front() == '\t')) hex.remove_prefix(1);
  while (!hex.empty() &&
         (hex.back() == ' ' || hex.back() == '\t' || hex.back() == '\r' || hex.back() == '\n'))
    hex.remove_suffix(1);
  Sha256 digest{};
  if (hex.size() != digest.size() * 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Each byte takes two digits, high nibble first: "a3" gives 0xA3 = 163. Any other character
  // rejects the whole text.
  for (std::size_t i = 0; i < digest.size(); ++i) {
    int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    digest[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return digest;
}

namespace detail {

// The file is read 64 KB at a time at growing offsets until a read returns zero bytes. For an
// empty file, `take` is never called and the result is ok.
rt::Status readInPieces(const File& file, const std::function<rt::Status(const unsigned char*, std::size_t)>& take) {
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  for (std::uint64_t offset = 0;;) {
    rt::Result<std::size_t> got = file.readAt(offset, buffer.data(), buffer.size());
    if (!got) return got.status();
    if (*got == 0) return rt::Status::ok();
    if (rt::Status s = take(buffer.data(), *got); !s.isOk()) return s;
    offset += *got;
  }
}

}  // namespace detail

}  // namespace os
