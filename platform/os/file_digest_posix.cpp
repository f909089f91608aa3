// SHA-256 through libcrypto.
#include "platform/os/file_digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "platform/os/files.h"

namespace os {

rt::Result<Sha256> fileSha256(std::string_view path) {
  rt::Result<File> file = File::open(path, Access::Read);
  if (!file) return file.status();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return rt::Status::error(rt::Status::Kind::IoError, 0, "SHA-256 unavailable");
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  std::uint64_t offset = 0;
  for (;;) {
    rt::Result<std::size_t> got = file->readAt(offset, buffer.data(), buffer.size());
    if (!got) return got.status();
    if (*got == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), *got) != 1)
      return rt::Status::error(rt::Status::Kind::IoError, 0, "SHA-256 failed");
    offset += *got;
  }
  Sha256 digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
    return rt::Status::error(rt::Status::Kind::IoError, 0, "SHA-256 failed");
  return digest;
}

bool sameDigest(const Sha256& a, const Sha256& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace os
