/*
 * Searches a folder tree depth first for regular files whose names match one name without regard
 * to ASCII letter case. findFilesNamed makes the start folder absolute and normalized and
 * uppercases the name once; walk recurses and appends matches to one shared list.
 */
#include "platform/os/folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace os {

namespace {

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

void walk(const std::filesystem::path& folder, const std::string& wanted, std::vector<std::string>& found,
          int depth) {
  constexpr int kMaxDepth = 256;
  // Past 256 levels the branch is dropped without any error.
  if (depth > kMaxDepth) return;
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> entries;
  // An unreadable folder, or an error partway through, ends the listing with the entries gathered
  // so far; no error is reported.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    std::string x = upperAscii(a.path().filename().string()), y = upperAscii(b.path().filename().string());
    // Names equal once uppercased fall back to byte order, so "A.DBF" sorts before "a.dbf".
    return x != y ? x < y : a.path().filename().string() < b.path().filename().string();
  });
  for (const auto& e : entries) {
    std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    if (e.is_symlink(kindError)) {
      // is_directory follows the link, so a link to a folder is skipped, which ends link loops; a
      // link to a file goes on to the checks below.
      if (e.is_directory(kindError)) continue;
    }
    if (e.is_directory(kindError)) {
      walk(e.path(), wanted, found, depth + 1);
    } else if (upperAscii(name) == wanted && e.is_regular_file(kindError)) {
      // Only what holds a table: a link that leads nowhere (or to a device) is not one, and
      // handing it on would make a table be created wherever it points.
      found.push_back(e.path().string());
    }
  }
}

}  // namespace

std::vector<std::string> findFilesNamed(std::string_view folder, std::string_view name) {
  std::vector<std::string> found;
  std::error_code ec;
  std::filesystem::path root = std::filesystem::absolute(std::filesystem::path(folder), ec);
  if (ec) return found;
  walk(root.lexically_normal(), upperAscii(std::string(name)), found, 0);
  return found;
}

}  // namespace os
