// NOVOSARQUIVOS and PASTAMODIFICADA.
#include "lib/os/folder_watch.h"

#include <cstdio>
#include <span>

#include "lib/os/shell_failure.h"
#include "platform/os/file_facts.h"
#include "platform/os/file_times.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"

namespace los {

namespace {

// An empty name stands for the current folder; any other name is passed through os::findCase
// before it is listed or timed.
std::string folderOrCurrent(std::string_view folder) {
  return folder.empty() ? os::currentFolder() : os::findCase(folder);
}

// The file count, through the error handler when the folder cannot be listed; -1 when the
// handler lets it fail.
long countOrRaise(const std::string& folder, std::string_view routine) {
  // Starts at -1 and keeps whatever the last run of the lambda set, so it stays negative when the
  // handler lets the failure stand and the caller must test for that.
  long count = -1;
  runOrRaise(rt::ErrorCode::Open, routine, folder, [&] {
    count = os::countFilesIn(folder);
    // A negative count becomes a PathNotFound status carrying the folder, which runOrRaise hands
    // to the error handler.
    return count >= 0 ? rt::Status()
                      : rt::Status::error(rt::Status::Kind::PathNotFound, rt::oscode::kPathNotFound, folder);
  });
  return count;
}

// Each field is zero-padded, day first: day 5, month 3, hour 9 give "05/03/yyyy 09:…", 19
// characters in all for in-range values.
std::string stampText(const os::LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                t.second);
  return buf;
}

// The keyboard wait, up to kFolderPollSeconds, paces every loop turn; a key other than Esc is read
// and dropped.
bool escapePressed() { return scr::screen().inkey(kFolderPollSeconds) == scr::key::kEsc; }

}  // namespace

long newFilesCount(std::string_view folderIn) {
  RT_FRAME("FILE_SYS", "NOVOSARQUIVOS");
  const std::string folder = folderOrCurrent(folderIn);
  const long first = countOrRaise(folder, "NOVOSARQUIVOS");
  if (first < 0) return 0;
  for (;;) {
    // Esc returns the entry count, which tells the caller that nothing arrived.
    if (escapePressed()) return first;
    long now = os::countFilesIn(folder);
    // A folder that cannot be counted mid-wait ends the wait with the entry count and does not go
    // to the handler.
    if (now != first) return now < 0 ? first : now;
  }
}

rt::Value folderModified(std::string_view folderIn, bool escapeEnds) {
  RT_FRAME("FILE_SYS", "PASTAMODIFICADA");
  const std::string folder = folderOrCurrent(folderIn);
  const long firstCount = countOrRaise(folder, "PASTAMODIFICADA");
  auto firstTimes = os::fileTimes(folder);
  if (firstCount < 0 || !firstTimes) return {};
  const os::LocalTime firstModified = firstTimes.value().modified;
  for (;;) {
    // Esc is read on every turn even when it may not end the wait, so it is consumed and ignored
    // in that case.
    const bool escaped = escapePressed();
    if (escaped && escapeEnds) break;
    auto now = os::fileTimes(folder);
    if (!now) return {};
    if (!(now.value().modified == firstModified) || os::countFilesIn(folder) != firstCount) break;
  }
  // The stamp is read again after the loop, so an Esc exit also returns the folder's current time.
  auto last = os::fileTimes(folder);
  if (!last) return {};
  return rt::Value(stampText(last.value().modified));
}

namespace {

// A missing folder argument becomes "", the current folder; a missing second argument means Esc
// does not end the wait.
const rt::RoutineRegistration kRoutines{
    {"NOVOSARQUIVOS",
     [](std::span<rt::Value> a) { return rt::Value(newFilesCount(rt::arg(a, 0).textOr(""))); }},
    {"PASTAMODIFICADA",
     [](std::span<rt::Value> a) {
       return folderModified(rt::arg(a, 0).textOr(""), rt::arg(a, 1).logicalOr(false));
     }},
};

}  // namespace

}  // namespace los
