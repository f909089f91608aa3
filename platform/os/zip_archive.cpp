// The ZIP writer on minizip (zlib's contributed ZIP code).
#include "platform/os/zip_archive.h"

#include <minizip/zip.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <set>
#include <utility>

#include "platform/os/files.h"
#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

namespace os {

namespace {

// Host files are read and written into the entry in pieces of this many bytes (64 KiB).
constexpr std::size_t kChunk = 1 << 16;
// General-purpose flag bit 11: open sets it only for names that plainAscii rejects.
constexpr unsigned long kUtf8NameFlag = 1u << 11;
constexpr int kMadeByUnix = 3 << 8 | 20;  // host system 3 (Unix), ZIP version 2.0

rt::Status zipFailure(std::string_view what) {
  return rt::Status::error(rt::Status::Kind::IoError, 29, "ZIP: " + std::string(what));
}

// One byte of 0x80 or above is enough to make the name non-ASCII, and open then marks it as UTF-8.
bool plainAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

zip_fileinfo infoFor(const struct stat& st) {
  zip_fileinfo zi{};
  struct tm t {};
  std::time_t when = st.st_mtime;
  // When the conversion to local time fails, the date fields stay zero from the value-initialised
  // zip_fileinfo.
  if (::localtime_r(&when, &t) != nullptr) {
    zi.tmz_date.tm_sec = static_cast<unsigned>(t.tm_sec);
    zi.tmz_date.tm_min = static_cast<unsigned>(t.tm_min);
    zi.tmz_date.tm_hour = static_cast<unsigned>(t.tm_hour);
    zi.tmz_date.tm_mday = static_cast<unsigned>(t.tm_mday);
    zi.tmz_date.tm_mon = static_cast<unsigned>(t.tm_mon);
    // struct tm counts years from 1900, so the full year is given back to minizip.
    zi.tmz_date.tm_year = static_cast<unsigned>(t.tm_year + 1900);
  }
  // Unix permission bits in the high half; the DOS folder bit (16) for folders.
  zi.external_fa = static_cast<unsigned long>(st.st_mode & 0xFFFF) << 16 | (S_ISDIR(st.st_mode) ? 0x10 : 0);
  return zi;
}

class Writer {
 public:
  explicit Writer(zipFile zf) : zf_(zf) {}

  // stat follows symbolic links, so a link to a folder is added as the folder it leads to.
  rt::Status add(const std::string& hostPath, const std::string& name) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) return statusFromErrno(errno, hostPath);
    if (S_ISDIR(st.st_mode)) return addFolder(hostPath, name, st);
    return addFile(hostPath, name, st);
  }

 private:
  // A stored entry gets method 0 and level 0, which is how folders go in. A deflated entry uses
  // raw deflate (-MAX_WBITS, no zlib header). The last argument turns on ZIP64 for files of
  // 0xFFFFFFFF bytes or more. Version-made-by is Unix, so the high half of external_fa is read as
  // a Unix mode.
  rt::Status open(const std::string& name, const struct stat& st, bool store) {
    zip_fileinfo zi = infoFor(st);
    int rc = zipOpenNewFileInZip4_64(
        zf_, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, store ? 0 : Z_DEFLATED,
        store ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
        kMadeByUnix, plainAscii(name) ? 0 : kUtf8NameFlag, st.st_size >= 0xFFFFFFFFLL ? 1 : 0);
    return rc == ZIP_OK ? rt::Status() : zipFailure("cannot add " + name);
  }

  // The file is opened before the entry, so a file that cannot be read adds nothing. After a
  // failed read or write the entry is still closed, so writeZip's later zipClose acts on a handle
  // with no entry left open.
  rt::Status addFile(const std::string& hostPath, const std::string& name, const struct stat& st) {
    auto file = File::open(hostPath, Access::Read);
    if (!file) return file.status();
    if (rt::Status s = open(name, st, false); !s.isOk()) return s;
    std::vector<char> buffer(kChunk);
    for (std::uint64_t at = 0;;) {
      auto got = file.value().readAt(at, buffer.data(), buffer.size());
      if (!got) {
        zipCloseFileInZip(zf_);
        return got.status();
      }
      // A read of 0 bytes is the end of the file, and the loop stops only there.
      if (got.value() == 0) break;
      if (zipWriteInFileInZip(zf_, buffer.data(), static_cast<unsigned>(got.value())) != ZIP_OK) {
        zipCloseFileInZip(zf_);
        return zipFailure("cannot write " + name);
      }
      at += got.value();
    }
    return zipCloseFileInZip(zf_) == ZIP_OK ? rt::Status() : zipFailure("cannot close " + name);
  }

  rt::Status addFolder(const std::string& hostPath, const std::string& name, const struct stat& st) {
    // Folders are keyed by device and inode. A second visit adds nothing, not even the folder's
    // own entry, and returns success, which also ends link loops.
    if (!seen_.insert({st.st_dev, st.st_ino}).second) return rt::Status();  // met again through a link
    // A folder is an empty stored entry whose name ends in "/", as in "PASTA/".
    if (rt::Status s = open(name + "/", st, true); !s.isOk()) return s;
    if (zipCloseFileInZip(zf_) != ZIP_OK) return zipFailure("cannot close " + name);
    auto entries = listFolder(hostPath, true);
    if (!entries) return entries.status();
    for (const DirEntry& e : entries.value())
      if (rt::Status s = add(hostPath + "/" + e.name, name + "/" + e.name); !s.isOk()) return s;
    return rt::Status();
  }

  zipFile zf_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

// Trailing slashes are trimmed before the last component is taken, so "/x/PASTA/" gives "PASTA".
std::string entryName(const std::string& hostPath) {
  std::string full = fullPath(hostPath);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  std::size_t slash = full.find_last_of('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

rt::Status writeZip(std::string_view archiveIn, const std::vector<std::string>& paths) {
  const std::string archive = newFilePath(archiveIn);
  // The temporary sits beside the target with the process id appended, as in "out.zip.zp1234", so
  // the final rename stays within one folder.
  const std::string temp = archive + ".zp" + std::to_string(processId());
  zipFile zf = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
  // minizip may fail without setting errno, and EIO then stands in.
  if (zf == nullptr) return statusFromErrno(errno ? errno : EIO, archive);
  Writer writer(zf);
  rt::Status result;
  for (const std::string& path : paths) {
    const std::string host = findCase(path);
    result = writer.add(host, entryName(host));
    if (!result.isOk()) break;
  }
  // zipClose runs even after a failure, so the handle is always released. Its own failure is
  // reported only when nothing failed before it.
  if (zipClose(zf, nullptr) != ZIP_OK && result.isOk()) result = zipFailure("cannot finish " + archive);
  if (result.isOk()) result = rename(temp, archive);
  // On any failure the temporary is removed and the old archive is left as it was. The rename
  // happens only on success.
  if (!result.isOk()) (void)remove(temp);
  return result;
}

}  // namespace os
