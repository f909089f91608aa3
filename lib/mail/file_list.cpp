// INCLUILISTA, COMPEXISTE, the standard set and the masks.
#include "lib/mail/file_list.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "lib/text/small_utils.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace mail {

namespace {

// Only ASCII letters are folded, so other bytes must match exactly.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether mask[i] is a "?" of a run that ends at a "." or at the end of the mask.
bool questionMayVanish(std::string_view mask, std::size_t i) {
  while (i < mask.size() && mask[i] == '?') ++i;
  return i == mask.size() || mask[i] == '.';
}

}  // namespace

// Built once on first call and handed out by reference.
const std::vector<std::string>& standardSetMasks() {
  static const std::vector<std::string> masks{"??????.db?", "conf*.db?", "*.INI", "*.SYS", "*.LOG"};
  return masks;
}

bool asksForStandardSet(std::string_view answer) {
  // Trims, upper-cases, then tests the prefix: "  #tudo  " and "#TUDOMAIS" count, "# TUDO" does
  // not.
  return rt::upper(rt::alltrim(answer)).rfind("#TUDO", 0) == 0;
}

bool maskMatches(std::string_view mask, std::string_view name) {
  // reach[i][j]: mask[i..] matches name[j..]; filled from the ends, so any mask is linear in
  // mask length times name length (no backtracking blow-up on "*a*a*a*").
  const std::size_t m = mask.size(), n = name.size();
  std::vector<std::vector<char>> reach(m + 1, std::vector<char>(n + 1, 0));
  reach[m][n] = 1;
  for (std::size_t i = m; i-- > 0;) {
    for (std::size_t j = n + 1; j-- > 0;) {
      const char c = mask[i];
      bool ok = false;
      if (c == '*') {
        ok = reach[i + 1][j] || (j < n && reach[i][j + 1]);
      } else if (c == '?') {
        ok = (j < n && reach[i + 1][j + 1]) || (questionMayVanish(mask, i) && (j == n || name[j] == '.') && reach[i + 1][j]);
      } else if (c == '.') {
        // A mask "." takes the name's "." or, at the name's end, nothing, which is how "*.*" takes
        // "LEIAME".
        ok = (j < n && name[j] == '.' && reach[i + 1][j + 1]) || (j == n && reach[i + 1][j]);
      } else {
        ok = j < n && upperAscii(c) == upperAscii(name[j]) && reach[i + 1][j + 1];
      }
      reach[i][j] = ok;
    }
  }
  return reach[0][0];
}

long long addMatchingFiles(rt::Array& list, std::string_view maskIn) {
  RT_FRAME("HBCFGCRV", "INCLUILISTA");
  const std::string mask = rt::alltrim(maskIn);
  const std::size_t cut = os::fileNameStart(mask);
  const std::string folder = mask.substr(0, cut);
  const std::string pattern = mask.substr(cut);
  // A mask ending in a folder separator has no name pattern and adds nothing.
  if (pattern.empty()) return 0;
  const std::string hostFolder = folder.empty() ? std::string(".") : os::findCase(folder);
  auto entries = os::listFolder(hostFolder);
  // A missing or unreadable folder adds nothing.
  if (!entries) return 0;
  std::vector<os::DirEntry> found;
  for (os::DirEntry& e : entries.value())
    if (!e.isFolder && maskMatches(pattern, e.name)) found.push_back(std::move(e));
  std::sort(found.begin(), found.end(), [](const os::DirEntry& a, const os::DirEntry& b) {
    const std::string ua = rt::upper(a.name), ub = rt::upper(b.name);
    // The exact bytes break ties between names that differ only in case.
    return ua != ub ? ua < ub : a.name < b.name;
  });
  // The paths already listed, looked up once (a list of 10 000 files stays quick).
  std::unordered_set<std::string> listed;
  for (const rt::Value& v : list)
    if (v.isText()) listed.insert(v.text());
  long long added = 0;
  for (const os::DirEntry& e : found) {
    std::string path = folder + e.name;
    // Paths compare as exact text, so "dados/x" and "DADOS/x" are both kept.
    if (!listed.insert(path).second) continue;
    list.push_back(rt::Value(std::move(path)));
    // Only files actually added count towards the total.
    added += static_cast<long long>(e.size);
  }
  return added;
}

std::string archiverName() { return "PKZIP.EXE"; }

std::string sizeText(long long bytes) {
  const text::ByteCount c = text::bytesToUnit(static_cast<double>(bytes));
  // The cast drops the fraction: 1048575 bytes come out as "1023KB".
  return std::to_string(static_cast<long long>(c.count)) + c.unit;
}

namespace {

rt::Value incluiLista(std::span<rt::Value> args) {
  // A missing or non-array first argument gets a fresh array, so the size is still returned though
  // the list is dropped.
  rt::Value list = rt::arg(args, 0).isArray() ? rt::arg(args, 0) : rt::Value::array();
  return rt::Value(addMatchingFiles(list.arr(), rt::arg(args, 1).textOr("")));
}
rt::Value compExiste(std::span<rt::Value>) {
  RT_FRAME("HBCFGCRV", "COMPEXISTE");
  return rt::Value(archiverName());
}

const rt::RoutineRegistration kRoutines{{"INCLUILISTA", incluiLista}, {"COMPEXISTE", compExiste}};

}  // namespace

}  // namespace mail
