/*
 * Makes "another process holds it" failures quiet. The constructor installs a handler that answers
 * such records with a fallback and passes every other record to the handler it replaced. The
 * destructor reinstalls that earlier handler. A shared flag records whether a held record was
 * answered. tryOpen runs one open inside this scope and reports "held" only when the open failed
 * and the flag was set.
 */
#include "lib/tables/soft_failures.h"

#include "platform/tablestore/table_store.h"

namespace tables {

bool HeldByOthersIsSoft::isHeldByOthers(const rt::ErrorRecord& r) {
  if (r.genCode == static_cast<int>(rt::ErrorCode::Open) &&
      (r.osCode == rt::oscode::kSharingViolation || r.osCode == rt::oscode::kLockViolation))
    return true;
  return r.genCode == static_cast<int>(rt::ErrorCode::AppendLock) ||
         r.genCode == static_cast<int>(rt::ErrorCode::Lock);
}

HeldByOthersIsSoft::HeldByOthersIsSoft() : sawHeld_(std::make_shared<bool>(false)) {
  auto saw = sawHeld_;
  // The previous handler is fetched by installing ours, then captured through a shared slot.
  auto previousSlot = std::make_shared<rt::ErrorHandler>();
  // Only held records that allow a default are answered here; a held record that cannot default
  // still goes to the previous handler.
  previous_ = rt::installErrorHandler([saw, previousSlot](rt::ErrorRecord& r) -> rt::HandlerAnswer {
    if (isHeldByOthers(r) && r.canDefault) {
      *saw = true;
      return rt::HandlerAnswer::fallBack();
    }
    return (*previousSlot)(r);
  });
  *previousSlot = previous_;
}

HeldByOthersIsSoft::~HeldByOthersIsSoft() { rt::installErrorHandler(previous_); }

OpenAttempt tryOpen(const ts::OpenRequest& request) {
  HeldByOthersIsSoft soft;
  ts::store().setNetErr(false);
  OpenAttempt attempt;
  attempt.opened = ts::store().open(request);
  attempt.heldByOthers = !attempt.opened && soft.sawHeld();
  return attempt;
}

}  // namespace tables
