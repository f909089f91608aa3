// The cryptography the table encryption and the sealed settings need: PBKDF2-HMAC-SHA256,
// AES-256 in counter mode and in GCM, and random bytes. libcrypto on POSIX (cipher_posix.cpp), the system's
// CNG (BCrypt) on Windows (cipher_win32.cpp); both give the same bytes, so an encrypted table moves between
// them.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

// Fills `out` with `size` bytes of PBKDF2-HMAC-SHA256 of `password` and `salt`. False on failure.
bool pbkdf2Sha256(std::string_view password, std::string_view salt, unsigned rounds, unsigned char* out,
                  std::size_t size);
// XORs `data` with the AES-256-CTR key stream of `key` (32 bytes) from the 16-byte counter
// block `iv` (incremented as one big-endian 128-bit number). Encrypts and decrypts alike.
bool aes256Ctr(const unsigned char* key, const unsigned char* iv, unsigned char* data, std::size_t size);
// AES-256-GCM with a 12-byte nonce and a 16-byte tag, `aad` bound as additional data.
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;
// Enciphers `data` in place and writes the tag. False on failure.
bool aes256GcmSeal(const unsigned char* key, const unsigned char* nonce, std::string_view aad,
                   unsigned char* data, std::size_t size, unsigned char* tag);
enum class GcmOpen { Opened, TagMismatch, Failed };
// Deciphers `data` in place when the tag matches (TagMismatch: a wrong key or a changed byte;
// `data` then holds nothing of the text).
GcmOpen aes256GcmOpen(const unsigned char* key, const unsigned char* nonce, std::string_view aad,
                      unsigned char* data, std::size_t size, const unsigned char* tag);
// Fills `out` with `size` bytes from the system's secure random source. False on failure.
bool secureRandom(unsigned char* out, std::size_t size);

}  // namespace os
