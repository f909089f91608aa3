// The cryptography the table encryption needs: PBKDF2-HMAC-SHA256, AES-256 in counter mode and
// random bytes. libcrypto on POSIX (cipher_posix.cpp), the system's CNG (BCrypt) on Windows
// (cipher_win32.cpp); both give the same bytes, so an encrypted table moves between them.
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
// Fills `out` with `size` bytes from the system's secure random source. False on failure.
bool secureRandom(unsigned char* out, std::size_t size);

}  // namespace os
