// The mail hand-off through xdg-email, started detached so a mail program that stays in the
// foreground neither blocks this program nor writes over its screen.
#include "platform/os/mail_handoff.h"

#include "platform/os/process.h"

namespace os {

namespace {
constexpr std::string_view kHandOffProgram = "xdg-email";
constexpr int kNoMailProgram = 3;
constexpr int kMailProgramRefused = 4;
}  // namespace

std::string mailProgram() { return findProgram(kHandOffProgram); }

MailOutcome handOffMail(const std::vector<std::string>& files) {
  const std::string program = mailProgram();
  if (program.empty()) return MailOutcome::NoMailProgram;
  ArgumentList argv{program};
  for (const std::string& f : files) {
    argv.push_back("--attach");
    argv.push_back(f);
  }
  auto started = startDetached(argv, kMailWatchMs);
  if (!started) return MailOutcome::NoMailProgram;
  if (!started->ended || started->exitCode == 0) return MailOutcome::Handed;
  if (started->exitCode == kNoMailProgram || started->exitCode == kMailProgramRefused) return MailOutcome::NoMailProgram;
  return MailOutcome::Failed;
}

}  // namespace os
