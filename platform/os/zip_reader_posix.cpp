// The ZIP reader over libzip: zip_open read-only with the consistency checks, entries read in
// one piece or as a stream after their stated size was checked against the caller's bound;
// the stream counts the bytes it gives too, since the stated size comes from the archive.
#include "platform/os/zip_reader.h"

#include <zip.h>

#include <string>

namespace os {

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
  zip_t* z = zip_open(std::string(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (z == nullptr) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    std::string message = zip_error_strerror(&e);
    zip_error_fini(&e);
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
  return zip_name_locate(impl_->archive, std::string(entry).c_str(), 0) >= 0;
}

namespace {

// The entry's stated size checked against the bound, and the entry opened.
rt::Result<zip_file_t*> openEntry(zip_t* archive, const std::string& name, std::uint64_t maxBytes,
                                  std::uint64_t& size) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(archive, name.c_str(), 0, &st) != 0)
    return rt::Status::error(rt::Status::Kind::NotFound, 2, "no entry " + name);
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return rt::Status::error(rt::Status::Kind::Unsupported, 5, "encrypted entry " + name);
  if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxBytes)
    return rt::Status::error(rt::Status::Kind::InvalidArgument, 8, "entry too large " + name);
  zip_file_t* f = zip_fopen(archive, name.c_str(), 0);
  if (f == nullptr) return rt::Status::error(rt::Status::Kind::Corruption, 13, zip_strerror(archive));
  size = st.size;
  return f;
}

}  // namespace

rt::Result<std::string> ZipReader::read(std::string_view entry, std::uint64_t maxBytes) const {
  const std::string name(entry);
  std::uint64_t size = 0;
  auto opened = openEntry(impl_->archive, name, maxBytes, size);
  if (!opened) return opened.status();
  zip_file_t* f = opened.value();
  std::string data(static_cast<std::size_t>(size), '\0');
  // A damaged entry shows as a failed or short read (libzip checks the CRC as the end is read).
  std::size_t got = 0;
  bool failed = false;
  while (got < data.size()) {
    const zip_int64_t n = zip_fread(f, data.data() + got, data.size() - got);
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  const int closed = zip_fclose(f);
  if (failed || got != data.size() || closed != 0)
    return rt::Status::error(rt::Status::Kind::Corruption, 13, "damaged entry " + name);
  return data;
}

struct ZipEntryStream::Impl {
  zip_file_t* file = nullptr;
  std::string name;
  std::uint64_t stated = 0;  // the size the archive states
  std::uint64_t bound = 0;   // the caller's
  std::uint64_t given = 0;
  rt::Status failure;  // the first failure, given again to every later read
  bool failed = false;
  bool ended = false;
  ~Impl() {
    if (file != nullptr) zip_fclose(file);
  }
  rt::Status fail(rt::Status status) {
    failed = true;
    failure = status;
    return status;
  }
};

ZipEntryStream::ZipEntryStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipEntryStream::~ZipEntryStream() = default;
ZipEntryStream::ZipEntryStream(ZipEntryStream&&) noexcept = default;
ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&&) noexcept = default;

rt::Result<std::size_t> ZipEntryStream::read(char* buffer, std::size_t size) {
  Impl& s = *impl_;
  if (s.failed) return s.failure;
  if (s.ended || size == 0) return std::size_t{0};
  const zip_int64_t n = zip_fread(s.file, buffer, size);
  if (n < 0) return s.fail(rt::Status::error(rt::Status::Kind::Corruption, 13, "damaged entry " + s.name));
  s.given += static_cast<std::uint64_t>(n);
  if (s.given > s.bound)
    return s.fail(rt::Status::error(rt::Status::Kind::InvalidArgument, 8, "entry too large " + s.name));
  if (n > 0) return static_cast<std::size_t>(n);
  // The end: libzip has checked the CRC by now; an entry shorter than it said is damaged too.
  s.ended = true;
  const int closed = zip_fclose(s.file);
  s.file = nullptr;
  if (closed != 0 || s.given != s.stated)
    return s.fail(rt::Status::error(rt::Status::Kind::Corruption, 13, "damaged entry " + s.name));
  return std::size_t{0};
}

rt::Result<ZipEntryStream> ZipReader::stream(std::string_view entry, std::uint64_t maxBytes) const {
  auto impl = std::make_unique<ZipEntryStream::Impl>();
  impl->name = std::string(entry);
  auto opened = openEntry(impl_->archive, impl->name, maxBytes, impl->stated);
  if (!opened) return opened.status();
  impl->file = opened.value();
  impl->bound = maxBytes;
  return ZipEntryStream(std::move(impl));
}

}  // namespace os
