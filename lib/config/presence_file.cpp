#include "lib/config/presence_file.h"

#include "platform/os/share_mode.h"
#include "platform/os/system_info.h"
#include "platform/runtime/text.h"

namespace cfg {

namespace {
constexpr int kLowest = 1;
constexpr int kHighest = 999;
// Random draws before walking the numbers in order (only when most are taken).
constexpr int kRandomDraws = 50;

std::string nameFor(std::string_view application, int number) {
  return std::string(application) + std::to_string(number) + ".usr";
}
}  // namespace

std::string presenceFileText(rt::Date day, std::string_view time, std::string_view computer,
                             std::string_view account, std::string_view remoteName,
                             std::string_view executable) {
  std::string text = rt::dateToText(day, "dd/mm/yyyy");
  text += " ";
  text += time;
  text += " ";
  text += rt::alltrim(computer);
  text += "/";
  text += account;
  text += "\r\n(";
  text += remoteName;
  text += ") ";
  text += executable;
  return text;
}

bool PresenceFile::create(std::string_view application, std::string_view content) {
  release();
  // Claims one name: a new file, or a file no live run holds. The claim is an exclusive
  // open, turned into the shared open that is kept once the content is written.
  auto claim = [&](const std::string& name) -> bool {
    rt::Result<os::File> f = os::File::createNew(name);
    bool madeHere = false;
    if (f) {
      madeHere = true;
      if (!f->tryLock(os::kShareLockOffset, 1, true)) return false;
    } else if (f.status().kind() == rt::Status::Kind::Exists) {
      f = os::openExclusive(name, os::Access::ReadWrite);
      if (!f) return false;  // held by a live run (or not ours to write)
    } else {
      return false;
    }
    os::File file = std::move(*f);
    // A file made here that cannot take its content (a full disk) is removed again, so a run
    // that cannot write its presence file leaves nothing behind.
    auto giveUp = [&] {
      if (madeHere) (void)os::remove(name);
      return false;
    };
    if (!file.truncate(0) || !file.writeAt(0, content.data(), content.size())) return giveUp();
    if (!file.tryLock(os::kShareLockOffset, 1, false)) return giveUp();
    file_ = std::move(file);
    name_ = name;
    return true;
  };
  std::string first = nameFor(application, os::randomInt(kLowest, kHighest));
  if (claim(first)) return true;
  for (int i = 1; i < kRandomDraws; ++i)
    if (claim(nameFor(application, os::randomInt(kLowest, kHighest)))) return true;
  for (int n = kLowest; n <= kHighest; ++n)
    if (claim(nameFor(application, n))) return true;
  name_ = first;  // the name the run would have had; nothing is held
  return false;
}

void PresenceFile::release() {
  if (file_.isOpen()) {
    (void)os::remove(name_);
    file_.close();
  }
  name_.clear();
}

}  // namespace cfg
