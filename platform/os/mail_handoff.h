// Handing files to the user's mail program, which opens a new message with them attached. The
// desktop's mail hand-off (xdg-email) stands in for the system's mail utility: every file goes
// to it as an argument of its own ("--attach", path), never through a command line, so blanks,
// quotes and "$(...)" in a name are only characters of the name.
//
// On Windows (mail_handoff_win32.cpp) the hand-off is Simple MAPI's MAPISendMail, and the mail
// program is the default one the registry names (Software\Clients\Mail).
//
// xdg-email answers: 0 handed over; 1 bad arguments; 2 a file is missing; 3 no mail program
// could be found; 4 the mail program refused. A hand-off still running after a short watch
// (a mail program that stays in the foreground) counts as handed over.
#pragma once

#include <string>
#include <vector>

namespace os {

// The mail hand-off program found in PATH ("" when there is none).
std::string mailProgram();

enum class MailOutcome {
  Handed,         // the mail program has the files
  NoMailProgram,  // no hand-off program, or it found no mail program to give them to
  Failed,         // the hand-off refused the files (a file missing, bad arguments)
};

// REQUIRES full paths. Starts the hand-off with the files and watches it for kMailWatchMs.
MailOutcome handOffMail(const std::vector<std::string>& files);

inline constexpr int kMailWatchMs = 3000;

}  // namespace os
