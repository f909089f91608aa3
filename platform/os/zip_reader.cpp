// The ZIP reader over libzip: zip_open read-only with the consistency checks, entries read in
// one piece after their stated size was checked against the caller's bound.
#include "platform/os/zip_reader.h"

#include <zip.h>

#include <string>

namespace os {

// Owns the libzip handle. zip_discard closes it without writing anything, since the archive is
// only read.
struct ZipReader::Impl {
  zip_t* archive = nullptr;
  ~Impl() {
    if (archive != nullptr) zip_discard(archive);
  }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

rt::Result<ZipReader> ZipReader::open(std::string_view path) {
  int error = 0;
  // ZIP_CHECKCONS has libzip check the archive's structure for consistency while opening, so a
  // damaged directory fails here rather than on a later read.
  zip_t* z = zip_open(std::string(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    std::string message = zip_error_strerror(&e);
    zip_error_fini(&e);
    // libzip's code decides the kind: no such file is NotFound, an open or read failure is
    // IoError, and anything else (not a ZIP, inconsistent) is Corruption.
    if (error == ZIP_ER_NOENT) return rt::Status::error(rt::Status::Kind::NotFound, 2, message);
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
      return rt::Status::error(rt::Status::Kind::IoError, 5, message);
    return rt::Status::error(rt::Status::Kind::Corruption, 13, message);
  }
  auto impl = std::make_unique<Impl>();
  impl->archive = z;
  return ZipReader(std::move(impl));
}

bool ZipReader::has(std::string_view entry) const {
  // zip_name_locate gives -1 when no entry has exactly that name; "c.xml" does not match
  // "b/c.xml".
  return zip_name_locate(impl_->archive, std::string(entry).c_str(), 0) >= 0;
}

rt::Result<std::string> ZipReader::read(std::string_view entry, std::uint64_t maxBytes) const {
  const std::string name(entry);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(impl_->archive, name.c_str(), 0, &st) != 0)
    return rt::Status::error(rt::Status::Kind::NotFound, 2, "no entry " + name);
  // Encryption is refused only when libzip marks the field as known.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return rt::Status::error(rt::Status::Kind::Unsupported, 5, "encrypted entry " + name);
  // A size libzip cannot state is refused like an oversized one. The bound is inclusive, so a
  // 4-byte entry with a bound of 4 is read.
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxBytes)
    return rt::Status::error(rt::Status::Kind::InvalidArgument, 8, "entry too large " + name);
  zip_file_t* f = zip_fopen(impl_->archive, name.c_str(), 0);
  if (f == nullptr) return rt::Status::error(rt::Status::Kind::Corruption, 13, zip_strerror(impl_->archive));
  // This allocation is at most maxBytes, because the check above has already passed.
  std::string data(static_cast<std::size_t>(st.size), '\0');
  // A damaged entry shows as a failed or short read (libzip checks the CRC as the end is read).
  std::size_t got = 0;
  bool failed = false;
  while (got < data.size()) {
    const zip_int64_t n = zip_fread(f, data.data() + got, data.size() - got);
    // A zero return means the entry ended early and a negative one means an error. Both stop the
    // loop, and only the negative one sets failed.
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // The entry is closed before the result is judged, so it is released on every path after
  // zip_fopen.
  const int closed = zip_fclose(f);
  if (failed || got != data.size() || closed != 0)
    return rt::Status::error(rt::Status::Kind::Corruption, 13, "damaged entry " + name);
  return data;
}

}  // namespace os
