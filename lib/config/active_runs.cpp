// USUARIOSATIVOS: the running programs of the system in the current folder, from their
// presence files ("*.usr"). A live run holds its file with a shared open, so an exclusive open
// of it is refused; a file left behind by a run that died opens and is neither counted nor
// removed.
#include "lib/config/active_runs.h"

#include <algorithm>

#include "lib/config/program_run.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/share_mode.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace cfg {

namespace {

constexpr std::size_t kLineWidth = 50;
constexpr int kFirstLineWrap = 79;

struct PresenceEntry {
  std::string name;
  std::string attributes;  // "R" for a read-only file, else ""
};

// Files without attributes first, then grouped by first attribute letter from the highest to
// the lowest, each group by name: the order of the key (256 - first letter) + name.
bool listedBefore(const PresenceEntry& a, const PresenceEntry& b) {
  auto key = [](const PresenceEntry& e) {
    std::string k;
    if (!e.attributes.empty()) k += static_cast<char>(256 - static_cast<unsigned char>(e.attributes[0]));
    return k + e.name;
  };
  return key(a) < key(b);
}

bool isPresenceFile(const std::string& name) {
  return name.size() > 4 && rt::upper(name.substr(name.size() - 4)) == ".USR";
}

std::string firstLine(const std::string& path) {
  auto f = os::File::open(path, os::Access::Read);
  if (!f) return "";
  auto size = f->size();
  if (!size) return "";
  std::string text(std::min<std::uint64_t>(size.value(), 64 * 1024), '\0');
  auto got = f->readAt(0, text.data(), text.size());
  text.resize(got ? got.value() : 0);
  auto lines = rt::memoLines(text, kFirstLineWrap, 4, false);
  return lines.empty() ? std::string() : lines.front();
}

bool heldByLiveRun(const std::string& path) {
  auto probe = os::openExclusive(path, os::Access::Read);
  if (probe) return false;
  const int code = probe.status().osCode();
  return code == rt::oscode::kAccessDenied || code == rt::oscode::kSharingViolation ||
         code == rt::oscode::kLockViolation;
}

}  // namespace

int activeRuns(std::vector<std::string>* mine, std::vector<std::string>* others) {
  RT_FRAME("DUZAZERO", "USUARIOSATIVOS");
  const std::string program = rt::upper(cfg::applicationName());
  const std::string ownFile = rt::upper(cfg::presenceFileName());
  auto listing = os::listFolder(".", false);
  if (!listing) return 0;
  std::vector<PresenceEntry> entries;
  for (const os::DirEntry& e : listing.value())
    if (!e.isFolder && isPresenceFile(e.name)) entries.push_back({e.name, os::isReadOnly(e.name) ? "R" : ""});
  std::sort(entries.begin(), entries.end(), listedBefore);

  int count = 0;
  for (const PresenceEntry& e : entries) {
    if (!heldByLiveRun(e.name)) continue;
    ++count;
    const bool ofThisProgram = !program.empty() && rt::upper(e.name).find(program) != std::string::npos;
    if (mine && ofThisProgram) {
      std::string line = rt::alltrim(firstLine(e.name));
      if (!ownFile.empty() && rt::upper(e.name) == ownFile) line += "(eu)";
      mine->push_back(rt::padRight(line, std::max(kLineWidth, line.size())));
    }
    if (others && !ofThisProgram) {
      const std::string line = firstLine(e.name);
      others->push_back(rt::padRight(line, std::max(kLineWidth, line.size())) + " " + e.name);
    }
  }
  return count;
}

namespace {

rt::Value usuariosAtivos(std::span<rt::Value> args) {
  std::vector<std::string> mine, others;
  const bool wantMine = rt::arg(args, 0).isArray();
  const bool wantOthers = rt::arg(args, 1).isArray();
  int count = activeRuns(wantMine ? &mine : nullptr, wantOthers ? &others : nullptr);
  if (wantMine)
    for (std::string& l : mine) args[0].arr().emplace_back(std::move(l));
  if (wantOthers)
    for (std::string& l : others) args[1].arr().emplace_back(std::move(l));
  return rt::Value(count);
}

const rt::RoutineRegistration kRoutines{{"USUARIOSATIVOS", usuariosAtivos}};

}  // namespace

}  // namespace cfg
