// What another workstation does to a table in the tests, as a second process's action
// (tests/support/second_process.h): opens it and takes its locks, then holds on. Arguments:
// the table's path, how it is opened ("exclusive", "shared", "read-only"), then what it locks:
// "file", or record numbers. Errors are answered quietly (the default, no dialog), so a refusal
// comes back as a code and never waits on a screen nobody sees.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/error.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/second_process.h"

namespace testsupport {

inline const char* openModeWord(ts::OpenMode mode) {
  switch (mode) {
    case ts::OpenMode::Exclusive:
      return "exclusive";
    case ts::OpenMode::Shared:
      return "shared";
    default:
      return "read-only";
  }
}

// The arguments of holdTable() for `path` opened in `mode` with `locks` ("file" or record numbers).
inline ActionArguments tableHold(const std::string& path, ts::OpenMode mode, ActionArguments locks = {}) {
  ActionArguments out = {path, openModeWord(mode)};
  out.insert(out.end(), locks.begin(), locks.end());
  return out;
}

// 0 when the table opened and every lock was taken; 1 a refused open, 2 a refused lock, 3 the
// arguments wrong.
inline int holdTable(const ActionArguments& args) {
  if (args.size() < 2) return 3;
  rt::installErrorHandler([](rt::ErrorRecord&) { return rt::HandlerAnswer::fallBack(); });
  ts::OpenMode mode;
  if (args[1] == "exclusive")
    mode = ts::OpenMode::Exclusive;
  else if (args[1] == "shared")
    mode = ts::OpenMode::Shared;
  else if (args[1] == "read-only")
    mode = ts::OpenMode::ReadOnly;
  else
    return 3;
  if (!ts::store().open({args[0], "", mode})) return 1;
  ts::WorkArea& area = *ts::store().currentArea();
  for (std::size_t i = 2; i < args.size(); ++i) {
    const bool taken = args[i] == "file" ? area.lockFile()
                                         : area.lockRecord(static_cast<std::uint32_t>(std::stoul(args[i])));
    if (!taken) return 2;
  }
  return 0;
}

}  // namespace testsupport
