// The shell's "open" and "print" verbs on a POSIX desktop: the opener (xdg-open) and the
// spooler (lp), each given the path as one argument.
#include "platform/os/desktop.h"

#include <cctype>
#include <cstdio>

#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/runtime/error.h"

namespace os {

namespace {

// The opener's documented exit codes.
constexpr int kOpenerFileNotFound = 2;

bool isSlash(char c) { return c == '\\' || c == '/'; }

bool isNetworkPath(std::string_view s) { return s.size() > 2 && isSlash(s[0]) && isSlash(s[1]); }

// "\\computer\share\x" -> "smb://computer/share/x".
std::string smbUrl(std::string_view s) {
  std::string out = "smb://";
  for (char c : s.substr(2)) out += c == '\\' ? '/' : c;
  return out;
}

// A program this host can start: executable, and an ELF image or a script with "#!". Files on
// shares mounted from Windows often carry the execute bit whatever they hold; a document with
// that bit goes to the opener.
bool isStartableProgram(const std::string& path) {
  if (!isExecutableFile(path)) return false;
  auto f = File::open(path, Access::Read);
  if (!f) return false;
  char head[4] = {};
  auto got = f->readAt(0, head, sizeof head);
  if (!got) return false;
  std::string_view h(head, got.value());
  return h.starts_with("\x7f" "ELF") || h.starts_with("#!");
}

// The shell's code for a program that could not be started.
int codeOfStartFailure(const rt::Status& s) {
  switch (s.osCode()) {
    case rt::oscode::kFileNotFound: return kShellFileNotFound;
    case rt::oscode::kPathNotFound: return kShellPathNotFound;
    case rt::oscode::kAccessDenied: return kShellAccessDenied;
    case kShellOutOfMemory: return kShellOutOfMemory;
    case kShellBadFormat: return kShellBadFormat;
    default: return kShellNoAssociation;
  }
}

// Hands `target` to a desktop tool; a missing tool or one that fails at once means there is no
// application for it.
int runTool(const std::string& tool, const std::string& target) {
  auto started = startDetached({tool, target}, kOpenerWatchMs);
  if (!started) return kShellNoAssociation;
  if (!started->ended || started->exitCode == 0) return kShellOk;
  return started->exitCode == kOpenerFileNotFound ? kShellFileNotFound : kShellNoAssociation;
}

// Where a missing file would have been: its folder exists (2) or not (3).
int missingCode(const std::string& hostForm) {
  std::size_t cut = hostForm.find_last_of('/');
  if (cut == std::string::npos) return kShellFileNotFound;
  std::string folder = cut == 0 ? "/" : hostForm.substr(0, cut);
  return isFolder(findCase(folder)) ? kShellFileNotFound : kShellPathNotFound;
}

}  // namespace

int shellExecute(std::string_view verb, std::string_view file, std::string_view parameters, int showMode) {
  (void)showMode;
  const DesktopTools t = desktopTools();
  std::string v(verb);
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool print = v == "print";
  const std::string document(file);
  if (document.empty()) return kShellFileNotFound;

  if (!print && isUrl(document)) return runTool(t.opener, document);

  const std::string host = findCase(document);
  if (!exists(host)) {
    if (isNetworkPath(document)) return print ? kShellFileNotFound : runTool(t.opener, smbUrl(document));
    // A bare program name is looked for in PATH, as the shell looks for it.
    if (!print && document.find_first_of("\\/") == std::string::npos) {
      std::string program = findProgram(document);
      if (!program.empty()) {
        ArgumentList args{program};
        for (std::string& a : splitParameters(parameters)) args.push_back(std::move(a));
        auto started = startDetached(args);
        return started ? kShellOk : codeOfStartFailure(started.status());
      }
    }
    return missingCode(host);
  }

  const std::string full = fullPath(host);
  if (print) return isFolder(full) ? kShellNoAssociation : runTool(t.printer, full);
  if (!isFolder(full) && isStartableProgram(full)) {
    ArgumentList args{full};
    for (std::string& a : splitParameters(parameters)) args.push_back(std::move(a));
    auto started = startDetached(args);
    return started ? kShellOk : codeOfStartFailure(started.status());
  }
  return runTool(t.opener, full);
}

}  // namespace os
