// SHA-256 of a file (libcrypto) and the execute permission (POSIX).
#include "platform/os/program_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <openssl/evp.h>

#include "platform/os/os_error.h"

namespace os {

// Streams the file through a libcrypto SHA-256 context in 64 KiB pieces, so memory use stays fixed
// for any file size. If opening, hashing or reading fails, the result is "", never a partial
// digest.
std::string fileSha256(std::string_view path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(std::string(path).c_str(), "rb"), std::fclose);
  if (!file) return "";
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return "";
  unsigned char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    if (EVP_DigestUpdate(ctx.get(), buffer, got) != 1) return "";
  // fread gives 0 both at end of file and on an error; ferror tells the two apart, so a read cut
  // short is not hashed as though the file ended there.
  if (std::ferror(file.get())) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two hex digits, high nibble first: 0x3f gives "3f", and the 32-byte digest
    // gives 64 characters.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

rt::Status markExecutable(std::string_view path) {
  const std::string p(path);
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return statusFromErrno(errno, p);
  mode_t mode = st.st_mode & 07777;
  // Each class gets execute only where it already has read: 0640 becomes 0750, and 0600 becomes
  // 0700.
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  if (::chmod(p.c_str(), mode) != 0) return statusFromErrno(errno, p);
  return rt::Status::ok();
}

}  // namespace os
