#include "platform/os/sealed_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace os {
namespace {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kLengthSize = 2;
constexpr std::size_t kPadBlock = 32;
constexpr std::size_t kMaxText = 0xFFFF;

using Bytes = std::vector<unsigned char>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Bytes that held a secret are wiped before their memory is given back.
struct Wiped {
  Bytes bytes;
  explicit Wiped(std::size_t n = 0) : bytes(n) {}
  ~Wiped() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
};

rt::Status failure(rt::Status::Kind kind, std::string message) {
  return rt::Status::error(kind, 0, std::move(message));
}

bool deriveKey(std::string_view key, const unsigned char* salt, unsigned char* out) {
  return PKCS5_PBKDF2_HMAC(key.data(), static_cast<int>(key.size()), salt, static_cast<int>(kSaltSize),
                           kKeyRounds, EVP_sha256(), static_cast<int>(kKeySize), out) == 1;
}

std::string toBase64(const Bytes& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Strict base64: whole groups of four, at most two "=" and only at the end. nullopt for
// anything else.
std::optional<Bytes> fromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  for (char c : text.substr(0, text.size() - pad)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
      return std::nullopt;
  }
  Bytes out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0 || static_cast<std::size_t>(n) < pad) return std::nullopt;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

}  // namespace

rt::Result<std::string> sealText(std::string_view key, std::string_view purpose, std::string_view text) {
  if (key.empty()) return failure(rt::Status::Kind::InvalidArgument, "no key to seal with");
  if (text.size() > kMaxText) return failure(rt::Status::Kind::InvalidArgument, "text too long to seal");

  const std::size_t framed = kLengthSize + text.size();
  Wiped plain(((framed + kPadBlock - 1) / kPadBlock) * kPadBlock);
  plain.bytes[0] = static_cast<unsigned char>(text.size() >> 8);
  plain.bytes[1] = static_cast<unsigned char>(text.size() & 0xFF);
  std::copy(text.begin(), text.end(), plain.bytes.begin() + kLengthSize);

  Bytes out(kSaltSize + kNonceSize + plain.bytes.size() + kTagSize);
  unsigned char* salt = out.data();
  unsigned char* nonce = salt + kSaltSize;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + plain.bytes.size();
  if (RAND_bytes(salt, static_cast<int>(kSaltSize + kNonceSize)) != 1)
    return failure(rt::Status::Kind::IoError, "no random bytes for the seal");
  Wiped derived(kKeySize);
  if (!deriveKey(key, salt, derived.bytes.data()))
    return failure(rt::Status::Kind::IoError, "key derivation failed");

  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, derived.bytes.data(), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(purpose.data()),
                        static_cast<int>(purpose.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &n, plain.bytes.data(), static_cast<int>(plain.bytes.size())) ==
          1 &&
      static_cast<std::size_t>(n) == plain.bytes.size() &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + n, &n) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
  if (!ok) return failure(rt::Status::Kind::IoError, "AES-256-GCM failed");
  return std::string(kSealedPrefix) + toBase64(out);
}

rt::Result<std::string> openSealedText(std::string_view key, std::string_view purpose,
                                       std::string_view sealed) {
  if (!sealed.starts_with(kSealedPrefix))
    return failure(rt::Status::Kind::InvalidArgument, "not a sealed value");
  std::optional<Bytes> raw = fromBase64(sealed.substr(kSealedPrefix.size()));
  const std::size_t overhead = kSaltSize + kNonceSize + kTagSize;
  if (!raw || raw->size() < overhead + kPadBlock || (raw->size() - overhead) % kPadBlock != 0)
    return failure(rt::Status::Kind::InvalidArgument, "sealed value cut short or malformed");
  if (key.empty()) return failure(rt::Status::Kind::InvalidArgument, "no key to open with");

  const unsigned char* salt = raw->data();
  const unsigned char* nonce = salt + kSaltSize;
  const unsigned char* cipher = nonce + kNonceSize;
  const std::size_t cipherSize = raw->size() - overhead;
  std::array<unsigned char, kTagSize> tag;
  std::copy(cipher + cipherSize, cipher + cipherSize + kTagSize, tag.begin());
  Wiped derived(kKeySize);
  if (!deriveKey(key, salt, derived.bytes.data()))
    return failure(rt::Status::Kind::IoError, "key derivation failed");

  Wiped plain(cipherSize);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  bool ready =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, derived.bytes.data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(purpose.data()),
                        static_cast<int>(purpose.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), plain.bytes.data(), &n, cipher, static_cast<int>(cipherSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1;
  if (!ready) return failure(rt::Status::Kind::IoError, "AES-256-GCM failed");
  // The tag is checked here: a wrong key or a changed byte fails, and the deciphered bytes
  // (wiped with `plain`) never leave this function.
  if (EVP_DecryptFinal_ex(ctx.get(), plain.bytes.data() + n, &n) != 1)
    return failure(rt::Status::Kind::Corruption, "wrong key or damaged sealed value");

  const std::size_t length = (std::size_t{plain.bytes[0]} << 8) | plain.bytes[1];
  if (length > cipherSize - kLengthSize)
    return failure(rt::Status::Kind::Corruption, "sealed length out of range");
  return std::string(reinterpret_cast<const char*>(plain.bytes.data()) + kLengthSize, length);
}

}  // namespace os
