// The path and name rules of paths.h.
#include "platform/os/paths.h"

#include <algorithm>
#include <vector>

#include "platform/os/files.h"
#include "platform/runtime/text.h"

namespace os {

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The parts of a host-form path between separators (empty parts dropped).
std::vector<std::string> splitParts(std::string_view path) {
  // Repeated separators give no empty parts, so a leading "/" or "//" is lost; findCase puts the
  // root back itself.
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == kSeparator) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string joinHost(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == kSeparator) return folder + name;
  return folder + kSeparator + name;
}

// The entry of `folder` named like `name` without regard to case: the exact name first, then
// the upper-case one, then the first in byte order; "" when none.
std::string matchInFolder(const std::string& folder, const std::string& name) {
  // An empty folder means the current one; a listing that fails counts as no match.
  auto list = listFolder(folder.empty() ? "." : folder, true);
  if (!list) return "";
  const std::string wanted = rt::upper(name);
  std::vector<std::string> matches;
  for (const DirEntry& e : list.value())
    if (rt::upper(e.name) == wanted) matches.push_back(e.name);
  if (matches.empty()) return "";
  // For twins README and ReadMe asked as readme, there is no exact hit, so the upper-case README
  // wins.
  if (std::find(matches.begin(), matches.end(), name) != matches.end()) return name;
  if (std::find(matches.begin(), matches.end(), wanted) != matches.end()) return wanted;
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t drivePrefixLength(std::string_view path) {
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') return 2;
  // For "\\server\share\x" the loop returns 14, the index of the separator after the share; with
  // none after it, the whole length counts.
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    // \\server\share: up to the end of the share name.
    std::size_t i = 2;
    int partsSeen = 0;
    while (i < path.size()) {
      if (isSeparator(path[i])) {
        if (++partsSeen == 2) return i;
      }
      ++i;
    }
    return path.size();
  }
  return 0;
}

char separatorOf(std::string_view folder) {
  bool back = folder.find('\\') != std::string_view::npos;
  bool slash = folder.find('/') != std::string_view::npos;
  if (back && !slash) return '\\';
  if (slash && !back) return '/';
  if (!back && !slash && drivePrefixLength(folder) == 2) return '\\';  // "C:" alone
  // Mixed separators, or none in a folder that is not a bare drive, fall back to kSeparator.
  return kSeparator;
}

std::string hostPath(std::string_view path) {
  std::string out;
#ifdef _WIN32
  out.assign(path);
  std::replace(out.begin(), out.end(), '/', '\\');
#else
  std::string_view rest = path;
  // On POSIX, "C:\DADOS\X" becomes "/DADOS/X" and "\\server\share" becomes "//server/share"; only
  // a letter-colon prefix is dropped.
  if (rest.size() >= 2 && isDriveLetter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  out.assign(rest);
  std::replace(out.begin(), out.end(), '\\', '/');
#endif
  return out;
}

std::string findCase(std::string_view path) {
  const std::string host = hostPath(path);
  // An exact path that exists, and any path on a host whose names ignore case, skip the walk
  // below.
  if (host.empty() || exists(host) || !kCaseSensitiveNames) return host;
  const bool absolute = host[0] == kSeparator;
  std::string walked = absolute ? std::string(1, kSeparator) : std::string();
  if (absolute && host.size() > 1 && host[1] == kSeparator) walked += kSeparator;  // //server
  for (const std::string& part : splitParts(host)) {
    std::string next = joinHost(walked, part);
    // Parts that exist as written are kept, so folders are listed only from the first part whose
    // case differs; "." and ".." are never looked up.
    if (part == "." || part == ".." || exists(next)) {
      walked = std::move(next);
      continue;
    }
    std::string found = matchInFolder(walked, part);
    // One unmatched part ends the walk and returns the whole host path unchanged, not a partly
    // corrected one.
    if (found.empty()) return host;
    walked = joinHost(walked, found);
  }
  return walked;
}

std::string newFilePath(std::string_view path) {
  const std::string host = hostPath(path);
  const std::size_t start = fileNameStart(host);
  if (start == 0) return host;
  std::string folder = host.substr(0, start);
  // For "/DATA/new.dbf" the folder "/DATA" is looked up, say as "/data", giving "/data/new.dbf"; a
  // bare root "/" keeps its one character.
  if (folder.size() > 1) folder.pop_back();  // without its trailing separator ("/" stays)
  std::string found = findCase(folder);
  if (found.empty() || found.back() != kSeparator) found += kSeparator;
  return found + host.substr(start);
}

std::size_t fileNameStart(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (isSeparator(path[i]) || path[i] == ':') start = i + 1;
  return start;
}

PathParts splitPath(std::string_view path) {
  const std::size_t start = fileNameStart(path);
  const std::string_view file = path.substr(start);
  // The dot is searched in the file name only: "C:\D.1\R.DBF" gives "C:\D.1\", "R" and ".DBF", and
  // ".x" gives "" and ".x".
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return {path.substr(0, start), file, {}};
  return {path.substr(0, start), file.substr(0, dot), file.substr(dot)};
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && !isSeparator(out.back())) out += separatorOf(out);
  // Only one leading separator of `name` is dropped: "C:\D" with "\X" gives "C:\D\X".
  if (!name.empty() && isSeparator(name.front())) name.remove_prefix(1);
  return out + std::string(name);
}

bool hasExtension(std::string_view path) { return !splitPath(path).extension.empty(); }

std::vector<std::string> namesIgnoringCase(std::string_view path) {
  std::vector<std::string> out;
  const std::size_t start =
      path.find_last_of(kSeparator) == std::string_view::npos ? 0 : path.find_last_of(kSeparator) + 1;
  const std::string folder(path.substr(0, start));
  const std::string wanted = rt::upper(path.substr(start));
  // A path that ends in a separator has no name to match and gives no entries.
  if (wanted.empty()) return out;
  auto list = listFolder(folder.empty() ? "." : folder, true);
  if (!list) return out;
  for (const DirEntry& e : list.value())
    if (rt::upper(e.name) == wanted) out.push_back(folder + e.name);
  return out;
}

std::string upperFileName(std::string_view path) {
  // On a host whose names ignore case, the whole path is upper-cased; otherwise "/data/a.dbf"
  // becomes "/data/A.DBF".
  if (!kCaseSensitiveNames) return rt::upper(path);
  std::size_t start = fileNameStart(path);
  return std::string(path.substr(0, start)) + rt::upper(path.substr(start));
}

}  // namespace os
