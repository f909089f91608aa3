// The table encryption's cryptography through libcrypto.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "platform/os/cipher.h"

namespace os {

bool pbkdf2Sha256(std::string_view password, std::string_view salt, unsigned rounds, unsigned char* out,
                  std::size_t size) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           static_cast<int>(rounds), EVP_sha256(), static_cast<int>(size), out) == 1;
}

bool aes256Ctr(const unsigned char* key, const unsigned char* iv, unsigned char* data, std::size_t size) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key, iv) != 1) return false;
  while (size > 0) {
    int chunk = static_cast<int>(size > INT_MAX / 2 ? INT_MAX / 2 : size);
    int len = 0;
    if (EVP_EncryptUpdate(ctx.get(), data, &len, data, chunk) != 1) return false;
    data += chunk;
    size -= static_cast<std::size_t>(chunk);
  }
  return true;
}

bool secureRandom(unsigned char* out, std::size_t size) { return RAND_bytes(out, static_cast<int>(size)) == 1; }

}  // namespace os
