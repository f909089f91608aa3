// The sealed form of a short secret, laid out and checked here once for every system; the
// cipher calls are the system's (cipher.h: libcrypto on Linux, CNG on Windows).
#include "platform/os/sealed_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/os/cipher.h"
#include "platform/os/sealed_text_for_tests.h"

namespace os {
namespace {

// The static_assert below ties salt plus nonce to the 28 bytes that sealTextWith takes from its
// caller, so the layout here and the test header cannot drift apart.
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = kGcmNonceSize;
constexpr std::size_t kTagSize = kGcmTagSize;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kLengthSize = 2;
// The plain frame is rounded up to a multiple of this, so every text of 0 to 30 bytes seals to one
// length.
constexpr std::size_t kPadBlock = 32;
// The largest length the two-byte prefix can hold; longer texts are refused before sealing.
constexpr std::size_t kMaxText = 0xFFFF;
static_assert(kSaltSize + kNonceSize == kSealSaltAndNonceSize);

using Bytes = std::vector<unsigned char>;

// Bytes that held a secret are wiped before their memory is given back (through a volatile
// pointer, so the compiler keeps the stores).
struct Wiped {
  Bytes bytes;
  explicit Wiped(std::size_t n = 0) : bytes(n) {}
  ~Wiped() {
    volatile unsigned char* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  }
  // Copying is deleted so that one object owns the secret bytes and wipes them once; with no copy
  // and no move, a Wiped stays where it is declared.
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
};

// Errors raised here carry no OS code (0); the kind and message alone tell the caller what went
// wrong.
rt::Status failure(rt::Status::Kind kind, std::string message) {
  return rt::Status::error(kind, 0, std::move(message));
}

// The salt is passed as kSaltSize raw bytes rather than a C string, so zero bytes inside it still
// count. The key text is stretched by kKeyRounds rounds into the 32-byte AES-256 key, and
// pbkdf2Sha256's success flag is passed on.
bool deriveKey(std::string_view key, const unsigned char* salt, unsigned char* out) {
  return pbkdf2Sha256(key, std::string_view(reinterpret_cast<const char*>(salt), kSaltSize), kKeyRounds, out,
                      kKeySize);
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(const Bytes& bytes) {
  std::string out;
  // Four letters for every three bytes or part of three: 28 bytes reserve 40.
  out.reserve(4 * ((bytes.size() + 2) / 3));
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // A short last group is filled with zero bits, and "=" stands for each missing byte: one byte
    // left gives two letters and "==", two bytes give three letters and "=".
    const unsigned group = (unsigned{bytes[i]} << 16) | (left > 1 ? unsigned{bytes[i + 1]} << 8 : 0u) |
                           (left > 2 ? unsigned{bytes[i + 2]} : 0u);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// Strict base64: whole groups of four, at most two "=" and only at the end. nullopt for
// anything else.
std::optional<Bytes> fromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  // Only the last one or two characters may be padding. An "=" anywhere earlier is not in
  // kAlphabet and fails the lookup below, so "AAA=AAAA" is refused.
  const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  unsigned group = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    // Padding positions add six zero bits, so every group of four yields three bytes; the surplus
    // is cut after the loop.
    if (i < text.size() - pad) {
      const std::size_t at = kAlphabet.find(text[i]);
      if (at == std::string_view::npos) return std::nullopt;
      value = static_cast<unsigned>(at);
    }
    group = (group << 6) | value;
    if (i % 4 == 3) {
      out.push_back(static_cast<unsigned char>(group >> 16));
      out.push_back(static_cast<unsigned char>((group >> 8) & 0xFF));
      out.push_back(static_cast<unsigned char>(group & 0xFF));
      group = 0;
    }
  }
  // Drops the bytes that only the padding produced: "QQ==" decodes to 0x41 0x00 0x00 and keeps
  // 0x41.
  out.resize(out.size() - pad);
  return out;
}

}  // namespace

rt::Result<std::string> sealTextWith(std::string_view key, std::string_view purpose, std::string_view text,
                                     const unsigned char* saltAndNonce) {
  if (key.empty()) return failure(rt::Status::Kind::InvalidArgument, "no key to seal with");
  if (text.size() > kMaxText) return failure(rt::Status::Kind::InvalidArgument, "text too long to seal");

  const std::size_t framed = kLengthSize + text.size();
  // A 30-byte text frames to 32 bytes and stays 32; a 31-byte text frames to 33 and pads to 64; an
  // empty text still takes one 32-byte block.
  const std::size_t plainSize = ((framed + kPadBlock - 1) / kPadBlock) * kPadBlock;
  // One buffer holds the whole sealed form in output order, so it is base64-encoded in one pass.
  // The padding bytes are already zero from the vector's construction.
  Bytes out(kSaltSize + kNonceSize + plainSize + kTagSize);
  unsigned char* salt = out.data();
  unsigned char* nonce = salt + kSaltSize;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + plainSize;
  std::copy(saltAndNonce, saltAndNonce + kSaltSize + kNonceSize, salt);
  // The plain frame is built where it is enciphered in place.
  cipher[0] = static_cast<unsigned char>(text.size() >> 8);
  // Big-endian length: a 300-byte text is stored as 0x01 0x2C, and the limit checked above keeps
  // it within two bytes.
  cipher[1] = static_cast<unsigned char>(text.size() & 0xFF);
  std::copy(text.begin(), text.end(), cipher + kLengthSize);

  Wiped derived(kKeySize);
  if (!deriveKey(key, salt, derived.bytes.data())) {
    // The clear text is zeroed before the buffer is freed, because out is not a Wiped. On success
    // the cipher overwrites it in place instead.
    std::fill(cipher, cipher + plainSize, 0);
    return failure(rt::Status::Kind::IoError, "key derivation failed");
  }
  // purpose goes in as additional data and is not stored, so the opener must pass the same purpose
  // or the tag check fails.
  if (!aes256GcmSeal(derived.bytes.data(), nonce, purpose, cipher, plainSize, tag)) {
    std::fill(cipher, cipher + plainSize, 0);
    return failure(rt::Status::Kind::IoError, "AES-256-GCM failed");
  }
  return std::string(kSealedPrefix) + toBase64(out);
}

rt::Result<std::string> sealText(std::string_view key, std::string_view purpose, std::string_view text) {
  std::array<unsigned char, kSealSaltAndNonceSize> fresh;
  // Salt and nonce are drawn together, so every seal derives a new key and uses a new nonce.
  if (!secureRandom(fresh.data(), fresh.size()))
    return failure(rt::Status::Kind::IoError, "no random bytes for the seal");
  return sealTextWith(key, purpose, text, fresh.data());
}

rt::Result<std::string> openSealedText(std::string_view key, std::string_view purpose,
                                       std::string_view sealed) {
  // The prefix and layout are checked before the key, so a value that is not sealed is reported as
  // InvalidArgument even when the key is empty.
  if (!sealed.starts_with(kSealedPrefix))
    return failure(rt::Status::Kind::InvalidArgument, "not a sealed value");
  std::optional<Bytes> raw = fromBase64(sealed.substr(kSealedPrefix.size()));
  const std::size_t overhead = kSaltSize + kNonceSize + kTagSize;
  // The body must hold salt, nonce and tag plus at least one 32-byte block, and its cipher text
  // must be a whole number of blocks, as sealTextWith always writes it.
  if (!raw || raw->size() < overhead + kPadBlock || (raw->size() - overhead) % kPadBlock != 0)
    return failure(rt::Status::Kind::InvalidArgument, "sealed value cut short or malformed");
  if (key.empty()) return failure(rt::Status::Kind::InvalidArgument, "no key to open with");

  const unsigned char* salt = raw->data();
  const unsigned char* nonce = salt + kSaltSize;
  const unsigned char* cipher = nonce + kNonceSize;
  const std::size_t cipherSize = raw->size() - overhead;
  const unsigned char* tag = cipher + cipherSize;
  Wiped derived(kKeySize);
  if (!deriveKey(key, salt, derived.bytes.data()))
    return failure(rt::Status::Kind::IoError, "key derivation failed");

  // The cipher text is copied into wiped memory and opened there in place, so the clear text lives
  // only in memory that is zeroed when freed.
  Wiped plain(cipherSize);
  std::copy(cipher, cipher + cipherSize, plain.bytes.begin());
  // Every case either returns or breaks, so the length below is read only after the tag has
  // matched.
  switch (aes256GcmOpen(derived.bytes.data(), nonce, purpose, plain.bytes.data(), cipherSize, tag)) {
    case GcmOpen::Opened:
      break;
    case GcmOpen::TagMismatch:
      return failure(rt::Status::Kind::Corruption, "wrong key or damaged sealed value");
    case GcmOpen::Failed:
      return failure(rt::Status::Kind::IoError, "AES-256-GCM failed");
  }
  const std::size_t length = (std::size_t{plain.bytes[0]} << 8) | plain.bytes[1];
  // The length is still bounded by the block size so that the copy below stays inside the buffer:
  // a 32-byte block allows at most 30 bytes of text.
  if (length > cipherSize - kLengthSize)
    return failure(rt::Status::Kind::Corruption, "sealed length out of range");
  return std::string(reinterpret_cast<const char*>(plain.bytes.data()) + kLengthSize, length);
}

}  // namespace os
