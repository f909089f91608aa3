// SHA-256 through libcrypto.
#include "platform/os/file_digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/os/file_pieces.h"
#include "platform/os/files.h"

namespace os {

rt::Result<Sha256> fileSha256(std::string_view path) {
  rt::Result<File> file = File::open(path, Access::Read);
  if (!file) return file.status();
  // The unique_ptr frees the context with EVP_MD_CTX_free on every return path below.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // A failed allocation or initialisation is reported as IoError with os code 0.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return rt::Status::error(rt::Status::Kind::IoError, 0, "SHA-256 unavailable");
  if (rt::Status s = detail::readInPieces(file.value(),
                                          [&](const unsigned char* bytes, std::size_t n) {
                                            // A failing update turns into a Status, and that ends
                                            // readInPieces with that failure.
                                            return EVP_DigestUpdate(ctx.get(), bytes, n) == 1
                                                       ? rt::Status::ok()
                                                       : rt::Status::error(rt::Status::Kind::IoError, 0,
                                                                           "SHA-256 failed");
                                          });
      !s.isOk())
    return s;
  Sha256 digest{};
  unsigned int length = 0;
  // The length is checked to be 32, so the returned array is known to be fully written.
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
    return rt::Status::error(rt::Status::Kind::IoError, 0, "SHA-256 failed");
  return digest;
}

// CRYPTO_memcmp walks all 32 bytes, so the time taken does not reveal where the digests differ.
bool sameDigest(const Sha256& a, const Sha256& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace os
