// The ZIP writer on libzip. Each file is handed to libzip as a source of our own, so the file
// is opened only when libzip reaches it (10 000 files never hold 10 000 descriptors), read in
// chunks with progress, and a failure keeps the name of the file and the OS reason. The list
// is first turned into the entries to write (a folder walked when whole folders are asked for).
#include "platform/os/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/runtime/text.h"

namespace os {

namespace {

// One file as libzip reads it. libzip owns it once zip_source_function() succeeded and frees it
// through ZIP_SOURCE_FREE.
struct EntrySource {
  const ZipRequest* request = nullptr;
  std::size_t index = 0;
  std::string path;
  int fd = -1;
  std::uint64_t size = 0;  // as found when libzip asked for the file's facts
  std::uint64_t done = 0;
  zip_error_t error{};
  rt::Status* firstFailure = nullptr;
  std::string* failedPath = nullptr;

  ~EntrySource() {
    if (fd >= 0) ::close(fd);
    zip_error_fini(&error);
  }

  zip_int64_t fail(rt::Status status, int zipCode, int err) {
    if (firstFailure->isOk()) {
      *firstFailure = std::move(status);
      *failedPath = path;
    }
    zip_error_set(&error, zipCode, err);
    return -1;
  }

  zip_int64_t stat(void* data) {
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(statusFromErrno(errno, path), ZIP_ER_READ, errno);
    if (!S_ISREG(st.st_mode)) return fail(statusFromErrno(EISDIR, path), ZIP_ER_READ, EISDIR);
    size = static_cast<std::uint64_t>(st.st_size);
    auto* out = static_cast<zip_stat_t*>(data);
    zip_stat_init(out);
    out->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    out->size = size;
    out->mtime = st.st_mtime;
    return sizeof(zip_stat_t);
  }

  zip_int64_t open() {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(statusFromErrno(errno, path), ZIP_ER_OPEN, errno);
    done = 0;
    if (request->progress) request->progress(index, 0, size);
    return 0;
  }

  // Reads at most the size libzip was told: a file that grows meanwhile is packed as it was;
  // one that shrinks fails rather than leaving an entry whose sizes lie.
  zip_int64_t read(void* data, zip_uint64_t length) {
    const std::uint64_t wanted = std::min<std::uint64_t>(length, size - done);
    std::uint64_t got = 0;
    while (got < wanted) {
      ssize_t n = ::read(fd, static_cast<char*>(data) + got, wanted - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(statusFromErrno(errno, path), ZIP_ER_READ, errno);
      if (n == 0)
        return fail(rt::Status::error(rt::Status::Kind::EndOfFile, 38, path + ": the file shrank while it was being packed"),
                    ZIP_ER_READ, 0);
      got += static_cast<std::uint64_t>(n);
    }
    done += got;
    if (request->progress && got > 0) request->progress(index, done, size);
    return static_cast<zip_int64_t>(got);
  }
};

zip_int64_t entryCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* s = static_cast<EntrySource*>(userdata);
  switch (command) {
    case ZIP_SOURCE_STAT: return s->stat(data);
    case ZIP_SOURCE_OPEN: return s->open();
    case ZIP_SOURCE_READ: return s->read(data, length);
    case ZIP_SOURCE_CLOSE:
      if (s->fd >= 0) ::close(s->fd);
      s->fd = -1;
      return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE: delete s; return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// The status for a failure libzip reports on its own (the archive side: full disk, no access).
rt::Status archiveFailure(zip_error_t* error, const std::string& archive) {
  const int sys = zip_error_code_system(error);
  if (zip_error_system_type(error) == ZIP_ET_SYS && sys != 0) return statusFromErrno(sys, archive);
  return rt::Status::error(rt::Status::Kind::IoError, 31, archive + ": " + zip_error_strerror(error));
}

// One entry to write: a file read through an EntrySource, or a folder entry ("NAME/").
struct PlannedEntry {
  std::string path;                // host path
  std::string name;                // name in the archive
  bool folder = false;
  std::optional<struct ::stat> facts;  // known for the entries of a folder walk
};

// Turns the request's list into entries. A file of the list is checked only when libzip reads
// it (so a file that vanishes meanwhile is named then); a folder is refused unless whole
// folders are asked for, and then walked here.
class EntryPlan {
 public:
  explicit EntryPlan(const ZipRequest& request) : request_(request) {}

  rt::Status build(std::string& failedPath) {
    for (const std::string& path : request_.files) {
      const std::string name = zipEntryName(path);
      if (name.empty()) {
        failedPath = path;
        return rt::Status::error(rt::Status::Kind::InvalidArgument, 2, path + ": not a file name");
      }
      struct ::stat st {};
      if (request_.wholeFolders && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (rt::Status s = addFolder(path, name, st, failedPath); !s) return s;
      } else {
        entries_.push_back({path, name, false, std::nullopt});
      }
    }
    return rt::Status::ok();
  }

  const std::vector<PlannedEntry>& entries() const { return entries_; }

 private:
  rt::Status addFolder(const std::string& path, const std::string& name, const struct ::stat& st, std::string& failedPath) {
    if (!seenFolders_.insert({st.st_dev, st.st_ino}).second) return rt::Status::ok();  // met again through a link
    entries_.push_back({path, name + "/", true, st});
    auto listed = listFolder(path, true);
    if (!listed) {
      failedPath = path;
      return listed.status();
    }
    for (const DirEntry& e : listed.value()) {
      const std::string childPath = path + "/" + e.name;
      const std::string childName = name + "/" + e.name;
      struct ::stat child {};
      if (::stat(childPath.c_str(), &child) != 0) {
        failedPath = childPath;
        return statusFromErrno(errno, childPath);
      }
      if (S_ISDIR(child.st_mode)) {
        if (rt::Status s = addFolder(childPath, childName, child, failedPath); !s) return s;
      } else {
        entries_.push_back({childPath, childName, false, child});
      }
    }
    return rt::Status::ok();
  }

  const ZipRequest& request_;
  std::vector<PlannedEntry> entries_;
  std::set<std::pair<dev_t, ino_t>> seenFolders_;
};

// Unix permission bits in the high half of the external attributes; the DOS folder bit (16)
// for folders, as other ZIP writers on Unix set them.
zip_uint32_t unixAttributes(const struct ::stat& st) {
  return static_cast<zip_uint32_t>(st.st_mode & 0xFFFF) << 16 | (S_ISDIR(st.st_mode) ? 0x10u : 0u);
}

// Packs into `target` (a fresh file beside the archive). Returns the first failure.
rt::Status packInto(const ZipRequest& request, const std::string& target, std::string& failedPath) {
  failedPath = request.archive;
  EntryPlan plan(request);
  if (rt::Status s = plan.build(failedPath); !s) return s;
  int err = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    rt::Status s = archiveFailure(&e, request.archive);
    zip_error_fini(&e);
    return s;
  }
  rt::Status failure;
  std::size_t fileIndex = 0;
  for (const PlannedEntry& planned : plan.entries()) {
    const zip_flags_t encoding = rt::isValidUtf8(planned.name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
    zip_int64_t index = -1;
    if (planned.folder) {
      index = zip_dir_add(za, planned.name.c_str(), encoding);
    } else {
      auto* entry = new EntrySource;
      entry->request = &request;
      entry->index = fileIndex++;
      entry->path = planned.path;
      entry->firstFailure = &failure;
      entry->failedPath = &failedPath;
      zip_error_init(&entry->error);
      zip_source_t* source = zip_source_function(za, entryCallback, entry);
      if (!source) {
        delete entry;
        failure = archiveFailure(zip_get_error(za), request.archive);
        break;
      }
      index = zip_file_add(za, planned.name.c_str(), source, encoding);
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) {
      if (failure.isOk()) {
        const bool twin = zip_error_code_zip(zip_get_error(za)) == ZIP_ER_EXISTS;
        if (twin) failedPath = planned.path;
        failure = twin
                      ? rt::Status::error(rt::Status::Kind::Exists, 80,
                                          planned.path + ": another file of the list has the name " + planned.name)
                      : archiveFailure(zip_get_error(za), request.archive);
      }
      break;
    }
    const auto idx = static_cast<zip_uint64_t>(index);
    bool set = true;
    if (planned.facts) {
      set = zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, unixAttributes(*planned.facts)) == 0 &&
            (!planned.folder || zip_file_set_mtime(za, idx, planned.facts->st_mtime, 0) == 0);
    }
    if (!planned.folder) {
      set = set &&
            zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(request.level)) == 0 &&
            (request.password.empty() ||
             zip_file_set_encryption(za, idx, ZIP_EM_TRAD_PKWARE, request.password.c_str()) == 0);
    }
    if (!set) {
      failure = archiveFailure(zip_get_error(za), request.archive);
      break;
    }
  }
  if (!failure.isOk()) {
    zip_discard(za);
    return failure;
  }
  if (zip_close(za) != 0) {
    if (failure.isOk()) failure = archiveFailure(zip_get_error(za), request.archive);
    zip_discard(za);
    return failure;
  }
  // An empty list makes no archive at all in libzip: write the empty archive ourselves.
  if (plan.entries().empty()) {
    auto f = File::create(target);
    if (!f) return f.status();
    static constexpr unsigned char kEmptyZip[22] = {0x50, 0x4B, 0x05, 0x06};
    if (rt::Status s = f->writeAt(0, kEmptyZip, sizeof kEmptyZip); !s) return s;
  }
  return rt::Status::ok();
}

}  // namespace

std::string zipEntryName(std::string_view path) {
  return std::string(path.substr(fileNameStart(path)));
}

rt::Status writeZip(const ZipRequest& request, std::string* failedPath) {
  std::string failed = request.archive;
  const std::string archive = request.archive;
  const std::size_t cut = fileNameStart(archive);
  const std::string folder = cut == 0 ? "." : archive.substr(0, cut);
  auto temp = createTempFile(folder, "ZIP");
  if (failedPath) *failedPath = archive;
  if (!temp) return rt::Status::error(temp.status().kind(), temp.status().osCode(), archive + ": " + temp.status().message());
  const std::string target = temp.value();
  rt::Status status = packInto(request, target, failed);
  if (status) {
    // The whole archive reaches the disk before it takes the final name.
    auto written = File::open(target, Access::ReadWrite);
    status = written ? written->sync() : written.status();
  }
  if (status) status = rename(target, archive);
  if (!status) {
    remove(target);
    if (failedPath) *failedPath = failed;
    return status;
  }
  syncFolder(folder);
  return rt::Status::ok();
}

}  // namespace os
