// SHA-256 through the system's CNG (BCrypt).
#include <windows.h>
// The headers below need windows.h first.
#include <bcrypt.h>

#include "platform/os/file_digest.h"
#include "platform/os/file_pieces.h"
#include "platform/os/files.h"

namespace os {

namespace {

// Every BCrypt failure becomes IoError with os code 0, and the NTSTATUS value is not kept.
rt::Status failure(const char* what) { return rt::Status::error(rt::Status::Kind::IoError, 0, what); }

}  // namespace

rt::Result<Sha256> fileSha256(std::string_view path) {
  rt::Result<File> file = File::open(path, Access::Read);
  if (!file) return file.status();
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return failure("SHA-256 unavailable");
  BCRYPT_HASH_HANDLE hash = nullptr;
  // Release holds references, so its destructor sees the hash handle created after it. It runs on
  // every return, destroying the hash before closing the provider, and a null handle is skipped.
  struct Release {
    BCRYPT_ALG_HANDLE& a;
    BCRYPT_HASH_HANDLE& h;
    ~Release() {
      if (h) ::BCryptDestroyHash(h);
      if (a) ::BCryptCloseAlgorithmProvider(a, 0);
    }
  } release{algorithm, hash};
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)))
    return failure("SHA-256 unavailable");
  if (rt::Status s = detail::readInPieces(file.value(),
                                          [&](const unsigned char* bytes, std::size_t n) {
                                            // BCryptHashData takes a non-const PUCHAR, hence the
                                            // const_cast. The ULONG cast holds because pieces are
                                            // at most 64 KB.
                                            return BCRYPT_SUCCESS(::BCryptHashData(
                                                       hash, const_cast<PUCHAR>(bytes), static_cast<ULONG>(n), 0))
                                                       ? rt::Status::ok()
                                                       : failure("SHA-256 failed");
                                          });
      !s.isOk())
    return s;
  Sha256 digest{};
  // The output buffer is exactly the 32 bytes of a SHA-256 digest.
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
    return failure("SHA-256 failed");
  return digest;
}

// Every byte pair is XORed and ORed into one value, and all 32 are always visited. A single
// mismatch leaves it nonzero, and the time taken does not depend on where it occurs.
bool sameDigest(const Sha256& a, const Sha256& b) {
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace os
