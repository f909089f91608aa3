/*
 * Builds a file's attribute value on a POSIX host from stat. It sets read-only when no write bit
 * is set at all, hidden when the name begins with a dot, and folder for a directory.
 */
#include "platform/os/file_attributes.h"

#include <sys/stat.h>

#include <string>

#include "platform/os/paths.h"

namespace os {

int fileAttributes(std::string_view path) {
  std::string host = hostPath(path);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return -1;
  int attributes = 0;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
  std::size_t nameStart = fileNameStart(host);
  if (nameStart < host.size() && host[nameStart] == '.') attributes |= kAttrHidden;
  if (S_ISDIR(st.st_mode)) attributes |= kAttrFolder;
  return attributes;
}

}  // namespace os
