// ATTACHMAIL.
#include "lib/mail/attach_mail.h"

#include <span>

#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/mail_handoff.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"

namespace mail {

namespace {

// Seconds the "not found" message stays up before returning.
constexpr double kNotFoundPause = 0.5;
constexpr double kDeleteRetrySeconds = 10;

// Deletes every file; true when none is left.
bool deleteAll(const std::vector<std::string>& hostFiles) {
  bool all = true;
  for (const std::string& f : hostFiles)
    if (os::exists(f) && !os::remove(f)) all = false;
  return all;
}

// Waits until the user says the mail is prepared (a key), then deletes; a deletion that fails
// is tried again after up to 10 seconds (a key cuts that short) until Esc, then once more.
void deleteWhenPrepared(const std::vector<std::string>& hostFiles) {
  scr::Screen& s = scr::screen();
  ui::messageLine("Aguardando preparação do e-mail..."_cp850.str());
  // The first key, pressed once the mail is prepared, starts the deleting.
  int key = s.inkey(0.0);
  while (!deleteAll(hostFiles) && key != scr::key::kEsc) key = s.inkey(kDeleteRetrySeconds);
  // After Esc there is one last try, whose result is ignored.
  deleteAll(hostFiles);
}

}  // namespace

void attachToMail(const std::vector<std::string>& files, bool deleteAfterwards) {
  RT_FRAME("HBCFGCRV", "ATTACHMAIL");
  const rt::Value screen = ui::saveWholeScreen();
  // Both "not found" returns skip the restore below, so the message stays on screen.
  if (os::mailProgram().empty()) {
    ui::messageLine("Sendmail não encontrado !"_cp850.str());
    scr::screen().inkey(kNotFoundPause);
    return;
  }
  std::vector<std::string> hostFiles;
  // Each name is matched to the case it has on disk, then made a full path.
  for (const std::string& f : files) hostFiles.push_back(os::fullPath(os::findCase(f)));
  ui::messageLine("Carregando e-mail padrão..."_cp850.str());
  const os::MailOutcome outcome = os::handOffMail(hostFiles);
  // The hand-off can also find no mail program, and then the same message is shown and nothing is
  // deleted.
  if (outcome == os::MailOutcome::NoMailProgram) {
    ui::messageLine("Sendmail não encontrado !"_cp850.str());
    scr::screen().inkey(kNotFoundPause);
    return;
  }
  if (outcome == os::MailOutcome::Failed) {
    // Only the first file is named, as the caller wrote it; with an empty list no name is shown.
    ui::alertBox(rt::Value("Não foi possível anexar ao e-mail:;"_cp850.str() + (files.empty() ? "" : files.front())),
                 std::vector<std::string>{"Ok"});
  } else if (deleteAfterwards) {
    deleteWhenPrepared(hostFiles);
  }
  ui::restoreWholeScreen(screen);
}

namespace {

rt::Value attachMailRoutine(std::span<rt::Value> args) {
  std::vector<std::string> files;
  const rt::Value& first = rt::arg(args, 0);
  // A single text or an array of texts is accepted, each trimmed; blank entries and entries that
  // are not text are dropped.
  if (first.isText() && !rt::alltrim(first.text()).empty()) files.push_back(rt::alltrim(first.text()));
  if (first.isArray())
    for (const rt::Value& e : first.arr())
      if (e.isText() && !rt::alltrim(e.text()).empty()) files.push_back(rt::alltrim(e.text()));
  attachToMail(files, rt::arg(args, 1).logicalOr(false));
  return {};
}

const rt::RoutineRegistration kRoutines{{"ATTACHMAIL", attachMailRoutine}};

}  // namespace

}  // namespace mail
