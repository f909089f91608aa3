// The table encryption's and the sealed settings' cryptography through the system's CNG
// (BCrypt). AES counter mode is built on the ECB cipher: each counter block is encrypted and
// XORed into the data.
#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "platform/os/cipher.h"

namespace os {

namespace {
// NTSTATUS is signed: success and informational codes are non-negative, while warnings and errors
// are negative.
bool ok(NTSTATUS s) { return s >= 0; }

// Owns an algorithm provider handle for the length of one call. The handle stays null when opening
// fails, which callers check before use, and the destructor closes only a handle that opened.
struct Algorithm {
  BCRYPT_ALG_HANDLE handle = nullptr;
  Algorithm(const wchar_t* name, ULONG flags) {
    if (!ok(::BCryptOpenAlgorithmProvider(&handle, name, nullptr, flags))) handle = nullptr;
  }
  ~Algorithm() {
    if (handle) ::BCryptCloseAlgorithmProvider(handle, 0);
  }
};
}  // namespace

bool pbkdf2Sha256(std::string_view password, std::string_view salt, unsigned rounds, unsigned char* out,
                  std::size_t size) {
  // BCryptDeriveKeyPBKDF2 needs a provider opened with the HMAC flag, because it uses the provider
  // as its keyed hash.
  Algorithm hmac(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  if (!hmac.handle) return false;
  return ok(::BCryptDeriveKeyPBKDF2(hmac.handle, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())),
                                    static_cast<ULONG>(password.size()),
                                    reinterpret_cast<PUCHAR>(const_cast<char*>(salt.data())),
                                    static_cast<ULONG>(salt.size()), rounds, out, static_cast<ULONG>(size), 0));
}

bool aes256Ctr(const unsigned char* key, const unsigned char* iv, unsigned char* data, std::size_t size) {
  Algorithm aes(BCRYPT_AES_ALGORITHM, 0);
  if (!aes.handle) return false;
  // ECB lets each counter block be enciphered on its own. The property size counts the terminating
  // wide null of the mode name.
  if (!ok(::BCryptSetProperty(aes.handle, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                              sizeof(BCRYPT_CHAIN_MODE_ECB), 0)))
    return false;
  BCRYPT_KEY_HANDLE k = nullptr;
  // The key is always 32 bytes, which makes this AES-256.
  if (!ok(::BCryptGenerateSymmetricKey(aes.handle, &k, nullptr, 0, const_cast<PUCHAR>(key), 32, 0))) return false;
  // The counter blocks for the whole run, encrypted in one call.
  const std::size_t blocks = (size + 15) / 16;
  // Rounded up to whole blocks: a 20-byte run needs 2 blocks, 32 bytes of key stream, of which
  // only the first 20 are used.
  std::vector<unsigned char> stream(blocks * 16);
  unsigned char counter[16];
  std::memcpy(counter, iv, 16);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::memcpy(stream.data() + b * 16, counter, 16);
    // Adds one to the counter as a big-endian 128-bit number. The last byte is incremented and the
    // carry moves left while a byte wraps to 0, so ...00 FF becomes ...01 00.
    for (int i = 15; i >= 0 && ++counter[i] == 0; --i) {
    }
  }
  ULONG written = 0;
  // Enciphers all counter blocks in place in one call with no IV and no padding; the stream is a
  // multiple of 16 bytes, as ECB requires.
  bool good = ok(::BCryptEncrypt(k, stream.data(), static_cast<ULONG>(stream.size()), nullptr, nullptr, 0,
                                 stream.data(), static_cast<ULONG>(stream.size()), &written, 0));
  ::BCryptDestroyKey(k);
  // The key was destroyed before this check, so it is released on both the success and the failure
  // path.
  if (!good) return false;
  // XORing with the key stream enciphers and deciphers alike; the unused tail of the last block is
  // ignored.
  for (std::size_t i = 0; i < size; ++i) data[i] ^= stream[i];
  return true;
}

namespace {
// STATUS_AUTH_TAG_MISMATCH: the tag of a GCM open does not match.
constexpr NTSTATUS kAuthTagMismatch = static_cast<NTSTATUS>(0xC000A002L);
constexpr NTSTATUS kUnsuccessful = static_cast<NTSTATUS>(0xC0000001L);  // STATUS_UNSUCCESSFUL

// Enciphers or deciphers in GCM; the status of BCryptEncrypt or BCryptDecrypt.
NTSTATUS gcm(bool encrypt, const unsigned char* key, const unsigned char* nonce, std::string_view aad,
             unsigned char* data, std::size_t size, unsigned char* tag) {
  Algorithm aes(BCRYPT_AES_ALGORITHM, 0);
  if (!aes.handle) return kUnsuccessful;
  NTSTATUS s = ::BCryptSetProperty(aes.handle, BCRYPT_CHAINING_MODE,
                                   reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                   sizeof(BCRYPT_CHAIN_MODE_GCM), 0);
  if (!ok(s)) return s;
  BCRYPT_KEY_HANDLE k = nullptr;
  s = ::BCryptGenerateSymmetricKey(aes.handle, &k, nullptr, 0, const_cast<PUCHAR>(key), 32, 0);
  if (!ok(s)) return s;
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  // BCRYPT_INIT_AUTH_MODE_INFO sets the structure's size and version and zeroes the rest, which
  // BCrypt requires before the fields are filled.
  BCRYPT_INIT_AUTH_MODE_INFO(info);
  info.pbNonce = const_cast<PUCHAR>(nonce);
  info.cbNonce = static_cast<ULONG>(kGcmNonceSize);
  info.pbAuthData = reinterpret_cast<PUCHAR>(const_cast<char*>(aad.data()));
  info.cbAuthData = static_cast<ULONG>(aad.size());
  // When sealing, BCrypt writes the tag here; when opening, it reads the expected tag from here
  // and compares it.
  info.pbTag = tag;
  info.cbTag = static_cast<ULONG>(kGcmTagSize);
  ULONG done = 0;
  const ULONG n = static_cast<ULONG>(size);
  // The whole message is processed in place in one call, with no chaining flag, so the tag covers
  // all of it.
  s = encrypt ? ::BCryptEncrypt(k, data, n, &info, nullptr, 0, data, n, &done, 0)
              : ::BCryptDecrypt(k, data, n, &info, nullptr, 0, data, n, &done, 0);
  ::BCryptDestroyKey(k);
  // A call that reports success but handled fewer bytes than it was given is treated as a failure.
  if (ok(s) && done != n) return kUnsuccessful;
  return s;
}
}  // namespace

bool aes256GcmSeal(const unsigned char* key, const unsigned char* nonce, std::string_view aad, unsigned char* data,
                   std::size_t size, unsigned char* tag) {
  return ok(gcm(true, key, nonce, aad, data, size, tag));
}

GcmOpen aes256GcmOpen(const unsigned char* key, const unsigned char* nonce, std::string_view aad, unsigned char* data,
                      std::size_t size, const unsigned char* tag) {
  // The caller's tag is const but gcm takes a writable pointer, so the tag is copied into a local
  // buffer first.
  unsigned char expected[kGcmTagSize];
  std::memcpy(expected, tag, kGcmTagSize);
  const NTSTATUS s = gcm(false, key, nonce, aad, data, size, expected);
  if (ok(s)) return GcmOpen::Opened;
  // Whatever was deciphered is wiped before anyone sees it.
  ::SecureZeroMemory(data, size);
  // Only the tag-mismatch status maps to TagMismatch. Any other failure, including a provider that
  // would not open, is Failed.
  return s == kAuthTagMismatch ? GcmOpen::TagMismatch : GcmOpen::Failed;
}

bool secureRandom(unsigned char* out, std::size_t size) {
  // A null algorithm handle with the system-preferred flag draws from the system's default
  // generator.
  return ok(::BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace os
