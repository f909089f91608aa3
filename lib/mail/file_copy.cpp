// copyFile on the platform's files.
#include "lib/mail/file_copy.h"

#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace mail {

// Returns the first failing status; the source is looked up with os::findCase and the target
// placed with os::newFilePath.
rt::Status copyFile(const std::string& from, const std::string& to) {
  auto source = os::File::open(os::findCase(from), os::Access::Read);
  if (!source) return source.status();
  auto size = source->size();
  if (!size) return size.status();
  const std::string target = os::newFilePath(to);
  const std::size_t cut = os::fileNameStart(target);
  // The temporary file goes in the target's own folder, or "." when the target has no folder part,
  // so the rename below stays within one folder.
  auto temp = os::createTempFile(cut == 0 ? "." : target.substr(0, cut), "CPY");
  if (!temp) return temp.status();
  rt::Status s;
  {
    auto out = os::File::open(temp.value(), os::Access::ReadWrite);
    s = out ? out->copyFrom(source.value(), size.value()) : out.status();
    if (s) s = out->sync();
  }
  if (s) s = os::rename(temp.value(), target);
  // Any failure after the temporary file exists, a failed rename included, removes it.
  if (!s) os::remove(temp.value());
  return s;
}

}  // namespace mail
