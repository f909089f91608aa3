// The table routines' own answer to the failures they wait on: while a routine that polls
// (ABREARQ, EMUSO, ABREREG, BLOQREG) asks the table store for something another process may
// hold, a sharing violation on open, a refused append lock or a refused record lock is not an
// error to show but the condition the routine waits on. This scope answers "default" to those
// records (the store then sets NETERR() and returns false) and hands every other record to the
// handler that was installed before.
#pragma once

#include "platform/runtime/error.h"

namespace ts {
struct OpenRequest;
}

namespace tables {

class HeldByOthersIsSoft {
 public:
  HeldByOthersIsSoft();
  ~HeldByOthersIsSoft();
  HeldByOthersIsSoft(const HeldByOthersIsSoft&) = delete;
  HeldByOthersIsSoft& operator=(const HeldByOthersIsSoft&) = delete;

  // Whether a record of that kind was answered since the scope began.
  bool sawHeld() const { return *sawHeld_; }

  // Whether a record is "held by another process": an open refused with OS code 32 or 33, an
  // append lock (code 40) or record lock (code 41) refused.
  static bool isHeldByOthers(const rt::ErrorRecord& record);

 private:
  rt::ErrorHandler previous_;
  std::shared_ptr<bool> sawHeld_;
};

// One open of a table in which "another process holds it" is the answer, not an error: the
// network-error flag is cleared first, other failures go to the installed handler.
struct OpenAttempt {
  bool opened = false;
  bool heldByOthers = false;  // refused because another process holds the file
};
OpenAttempt tryOpen(const ts::OpenRequest& request);

}  // namespace tables
