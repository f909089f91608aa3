// The table encryption's and the sealed settings' cryptography through libcrypto.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "platform/os/cipher.h"

namespace os {

bool pbkdf2Sha256(std::string_view password, std::string_view salt, unsigned rounds, unsigned char* out,
                  std::size_t size) {
  // Every length and the round count are narrowed to int for libcrypto, which returns 1 on
  // success.
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           static_cast<int>(rounds), EVP_sha256(), static_cast<int>(size), out) == 1;
}

bool aes256Ctr(const unsigned char* key, const unsigned char* iv, unsigned char* data, std::size_t size) {
  // The unique_ptr frees the context on every return path, including the early failures.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Counter mode needs no padding, so the output length equals the input length and no final call
  // is made.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key, iv) != 1) return false;
  while (size > 0) {
    // EVP_EncryptUpdate takes an int length, so large buffers go in chunks of at most INT_MAX/2
    // bytes. The context keeps its counter position across chunks, so the key stream continues
    // unbroken. For example, a 3 GiB buffer takes four calls, the last of only 3 bytes.
    int chunk = static_cast<int>(size > INT_MAX / 2 ? INT_MAX / 2 : size);
    int len = 0;
    // Enciphers in place; EVP allows input and output to be the same buffer.
    if (EVP_EncryptUpdate(ctx.get(), data, &len, data, chunk) != 1) return false;
    data += chunk;
    size -= static_cast<std::size_t>(chunk);
  }
  return true;
}

namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// A GCM context keyed for `key` and `nonce` with `aad` already taken in.
bool gcmStart(EVP_CIPHER_CTX* ctx, bool encrypt, const unsigned char* key, const unsigned char* nonce,
              std::string_view aad) {
  int n = 0;
  // The cipher is set first without a key so the nonce length can be changed to 12 bytes before
  // the key and nonce are loaded. The additional data is then fed with a null output buffer, which
  // GCM takes as authenticated-only input.
  return EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kGcmNonceSize), nullptr) == 1 &&
         EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nonce, encrypt ? 1 : 0) == 1 &&
         EVP_CipherUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1;
}
}  // namespace

bool aes256GcmSeal(const unsigned char* key, const unsigned char* nonce, std::string_view aad, unsigned char* data,
                   std::size_t size, unsigned char* tag) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  // The size check keeps the int cast exact. GCM gives out as many bytes as it takes in, which n
  // == size confirms, and the final call completes the tag before it is read out.
  return ctx && size <= INT_MAX && gcmStart(ctx.get(), true, key, nonce, aad) &&
         EVP_EncryptUpdate(ctx.get(), data, &n, data, static_cast<int>(size)) == 1 &&
         static_cast<std::size_t>(n) == size && EVP_EncryptFinal_ex(ctx.get(), data + n, &n) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize), tag) == 1;
}

GcmOpen aes256GcmOpen(const unsigned char* key, const unsigned char* nonce, std::string_view aad, unsigned char* data,
                      std::size_t size, const unsigned char* tag) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  // The expected tag must be set before the final call, because that is where libcrypto checks it.
  // The const_cast is there only because the control call takes a non-const pointer.
  const bool ready = ctx && size <= INT_MAX && gcmStart(ctx.get(), false, key, nonce, aad) &&
                     EVP_DecryptUpdate(ctx.get(), data, &n, data, static_cast<int>(size)) == 1 &&
                     EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                                         const_cast<unsigned char*>(tag)) == 1;
  // Setup or deciphering failures report Failed, which is kept apart from a tag that does not
  // match.
  if (!ready) return GcmOpen::Failed;
  // The tag is checked here: on a mismatch what was deciphered is wiped before anyone sees it.
  if (EVP_DecryptFinal_ex(ctx.get(), data + n, &n) != 1) {
    OPENSSL_cleanse(data, size);
    return GcmOpen::TagMismatch;
  }
  return GcmOpen::Opened;
}

// RAND_bytes returns 1 only when its generator could supply the bytes.
bool secureRandom(unsigned char* out, std::size_t size) { return RAND_bytes(out, static_cast<int>(size)) == 1; }

}  // namespace os
