// WINDOWS_ZIP.
#include "lib/os/folder_zip.h"

#include <span>

#include "lib/files/path_names.h"
#include "lib/os/shell_failure.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/zip_writer.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

std::vector<std::string> pathList(const rt::Value& paths) {
  std::vector<std::string> list;
  if (paths.isArray()) {
    for (const rt::Value& p : paths.arr())
      if (p.isText() && !rt::alltrim(p.text()).empty()) list.push_back(rt::alltrim(p.text()));
  } else if (paths.isText()) {
    std::string_view text = paths.text();
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find(';', start);
      if (end == std::string_view::npos) end = text.size();
      std::string one = rt::alltrim(text.substr(start, end - start));
      if (!one.empty()) list.push_back(one);
      start = end + 1;
    }
  }
  return list;
}

}  // namespace

bool windowsZip(std::string_view archiveIn, const rt::Value& paths) {
  RT_FRAME("HBWINCRV", "WINDOWS_ZIP");
  const std::string archive = files::trueName(archiveIn);
  {
    // The archive is created empty first: a name that cannot be created ends the routine.
    auto created = os::File::create(os::newFilePath(archive), true);
    if (!created) return os::exists(os::findCase(archive));
  }
  // Each path as the file system holds it, without a trailing separator, so that a folder
  // written "PASTA\" goes in under its own name.
  os::ZipRequest request;
  request.archive = os::newFilePath(archive);
  request.wholeFolders = true;
  for (const std::string& path : pathList(paths)) {
    std::string host = os::fullPath(os::findCase(path));
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    request.files.push_back(std::move(host));
  }
  runOrRaise(rt::ErrorCode::Create, "WINDOWS_ZIP", archive, [&] { return os::writeZip(request); });
  return os::exists(os::findCase(archive));
}

namespace {

const rt::RoutineRegistration kRoutines{
    {"WINDOWS_ZIP",
     [](std::span<rt::Value> a) { return rt::Value(windowsZip(rt::arg(a, 0).textOr(""), rt::arg(a, 1))); }},
};

}  // namespace

}  // namespace los
