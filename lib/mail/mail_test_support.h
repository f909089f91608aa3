// Shared by the mail tests: a temporary working folder with a screen that copies itself at the
// key "`", a stand-in xdg-email first on PATH that writes the arguments it got (one per line) to
// xdg-email.args and copies each attached file into the folder "recebido", and the readers that
// check archives: on Linux the outside tools (unzip, Python's zipfile); on Windows, which can
// start neither them nor a shell-script stand-in, the tests' own ZIP reader, and no stand-in:
// the cases that need one are left out by name (AMPLIAR_SKIPPED_CASES, cmake/windows.cmake).
// Header only; included by tests.
#pragma once

#ifndef _WIN32
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/os/system_info.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#ifdef _WIN32
#include "tests/support/zip_archive_reader.h"
#endif

namespace mail::testing {

using ui::testing::kLook;

// F12 as the terminal sends it: the dialogs put every hot key aside but F1 to F12, so inside
// them the screen is copied at this key instead of kLook.
inline const std::string kLookInDialog = "\x1b[24~";

#ifdef _WIN32

// "name|content" per entry of the archive, read with the password; an entry whose headers,
// decryption, inflate or CRC fail is marked "|bad" after its content.
inline std::string zipEntries(const std::string& archive, const std::string& password) {
  std::string problems, out;
  for (const testsupport::ZipEntry& e : testsupport::readZipArchive(archive, password, problems))
    out += e.name + "|" + e.content + (e.passed ? "" : "|bad") + "\n";
  return problems + out;
}

// Whether every entry of the archive reads back whole with the password.
inline bool opensWithPassword(const std::string& archive, const std::string& password) {
  std::string problems;
  const std::vector<testsupport::ZipEntry> entries = testsupport::readZipArchive(archive, password, problems);
  bool all = problems.empty() && !entries.empty();
  for (const testsupport::ZipEntry& e : entries) all = all && e.passed;
  return all;
}

#else

inline std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Ran {
  int exitCode = -1;
  std::string output;
};

// Runs a line of the test's own making and gives its exit code and output (errors included).
inline Ran run(const std::string& line) {
  Ran r;
  FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// "name|content" per entry of the archive, read by Python's zipfile with the password.
inline std::string zipEntries(const std::string& archive, const std::string& password) {
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i in z.infolist():\n"
      "    print('%s|%s' % (i.filename, z.read(i, pwd=sys.argv[2].encode()).decode('latin-1')))\n";
  return run("/usr/bin/python3 -c " + shellQuoted(script) + " " + shellQuoted(archive) + " " + shellQuoted(password)).output;
}

// Whether unzip tests every entry of the archive whole with the password.
inline bool opensWithPassword(const std::string& archive, const std::string& password) {
  return run("unzip -t -P " + shellQuoted(password) + " " + shellQuoted(archive)).exitCode == 0;
}

#endif

class MailFixture : public ui::testing::DialogFolderFixture {
 public:
  explicit MailFixture(std::string keys = "", int mailExitCode = 0) : DialogFolderFixture(std::move(keys)) {
#ifndef _WIN32
    std::filesystem::create_directory(dir() / "bin");
    const std::string args = path("xdg-email.args"), got = path("recebido");
    const std::string script = "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + shellQuoted(args + ".tmp") + "\n"
                               "/bin/mkdir -p " + shellQuoted(got) + "\n"
                               "prev=\n"
                               "for a in \"$@\"; do\n"
                               "  if [ \"$prev\" = --attach ]; then /bin/cp \"$a\" " + shellQuoted(got + "/") + "; fi\n"
                               "  prev=\"$a\"\n"
                               "done\n"
                               "/bin/mv " + shellQuoted(args + ".tmp") + " " + shellQuoted(args) + "\n"
                               "exit " + std::to_string(mailExitCode) + "\n";
    testsupport::writeFile(dir() / "bin" / "xdg-email", script);
    ::chmod((dir() / "bin" / "xdg-email").c_str(), 0755);
    path_.set((path("bin") + ":" + os::environment("PATH").value_or("/usr/bin:/bin")).c_str());
    // A home of the test's own: the archive copied "to the desktop" must never reach the
    // desktop of whoever runs the tests, nor meet another test's copy there.
    home_.set(home_dir_.path().c_str());
    config_.set(nullptr);
#else
    (void)mailExitCode;
#endif
    scr::screen().bindKey(scr::key::kF12, [this](int) { dialogText_ = scr::screen().screenText(); });
  }
  ~MailFixture() { scr::screen().setKey(scr::key::kF12, rt::Value()); }
  // The screen as it was at the last kLookInDialog, row by row (trailing blanks kept).
  std::vector<std::string> dialogScreen() const {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < dialogText_.size();) {
      std::size_t end = dialogText_.find("\r\n", start);
      if (end == std::string::npos) end = dialogText_.size();
      rows.push_back(dialogText_.substr(start, end - start));
      start = end + 2;
    }
    return rows;
  }
#ifndef _WIN32
  // No mail hand-off at all on PATH.
  void withoutMailProgram() { path_.set(path("nada").c_str()); }
#endif
  // What the stand-in received, "" when it did not run.
  std::string mailArguments() const {
    return std::filesystem::exists(path("xdg-email.args")) ? testsupport::readFile(path("xdg-email.args")) : "";
  }

 private:
#ifndef _WIN32
  testsupport::TempDir home_dir_;
  testsupport::ScopedEnv path_{"PATH"}, home_{"HOME"}, config_{"XDG_CONFIG_HOME"};
#endif
  std::string dialogText_;
};

}  // namespace mail::testing
