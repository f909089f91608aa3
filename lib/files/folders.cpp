// DIRETORIO, CHANGEDIR, CRIADIR.
#include "lib/files/folders.h"

#include <cstdlib>

#include "lib/files/path_names.h"
#include "lib/files/temp_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace files {

namespace {

// The interpreter's answer, when the system cannot tell the current folder itself: the
// command's output goes to a temporary file of our own naming.
std::string currentFolderFromInterpreter() {
  // Without a registered MYRUN routine the command cannot be run, so the answer is then empty.
  if (!rt::registry().has("MYRUN")) return "";
  const std::string output = tempName("CD") + ".tmp";
  rt::registry().call("MYRUN", {rt::Value(std::string(os::kPrintFolderCommand) + " > " + output)});
  std::string text;
  // A file that cannot be opened, sized or read leaves the text empty; a short read keeps only the
  // bytes read.
  if (auto f = os::File::open(os::hostPath(output), os::Access::Read)) {
    if (auto size = f->size(); size) {
      text.resize(size.value());
      auto got = f->readAt(0, text.data(), text.size());
      text.resize(got ? got.value() : 0);
    }
  }
  // The temporary file is removed whether or not it could be read.
  os::remove(os::hostPath(output));
  // Line breaks become blanks so that alltrim drops the trailing newline, e.g. "C:\DADOS\r\n"
  // gives "C:\DADOS".
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return rt::alltrim(text);
}

}  // namespace

std::string currentFolder() {
  RT_FRAME("LIBTAB", "DIRETORIO");
  // The interpreter is asked only when the system returns an empty folder.
  std::string folder = os::currentFolder();
  return folder.empty() ? currentFolderFromInterpreter() : folder;
}

bool folderExists(std::string_view path) {
  std::string p = rt::alltrim(path);
  if (p.empty()) return false;
  // findCase finds the path's spelling on disk, so a name in another case still counts.
  return os::isFolder(os::findCase(p));
}

std::string changeFolder(std::string_view path) {
  RT_FRAME("LIBTAB", "CHANGEDIR");
  // Read before the change, so the result is the previous folder even when the change fails or the
  // path is blank.
  const std::string before = currentFolder();
  const std::string p = rt::alltrim(path);
  if (!p.empty()) os::changeFolder(os::findCase(p));
  return before;
}

bool createFolder(std::string_view pathArg, bool ask, std::string_view separators) {
  RT_FRAME("LIBTAB", "CRIADIR");
  std::string path = rt::alltrim(pathArg);
  if (path.empty()) return true;
  // One trailing separator is dropped unless it is the whole path: "C:\DADOS\" is checked as
  // "C:\DADOS", while "\" stays.
  if (os::isSeparator(path.back()) && path.size() > 1) path.pop_back();
  bool exists = folderExists(path);
  // The root the walk starts from: \\server\share of a network path, else the root of the
  // full path; the rest is walked level by level.
  std::string root, rest;
  // Two leading separators mark a network path, whose server and share are kept whole as the root.
  if (path.size() >= 2 && os::isSeparator(path[0]) && os::isSeparator(path[1])) {
    const std::size_t prefix = os::drivePrefixLength(path);
    root = os::hostPath(path.substr(0, prefix));
    rest = path.substr(prefix);
  } else {
    const std::string full = os::hostPath(trueName(path));
    const std::size_t drive = os::drivePrefixLength(full);
    root = full.substr(0, drive) + os::kSeparator;
    rest = full.substr(drive);
  }
  // Backslash and slash always split levels, whatever separators are passed.
  const std::string splitAt = std::string(separators) + "\\/";
  // Each pass walks again from the root, so a retry after "Repetir" redoes every level.
  for (;;) {
    if (exists) return true;
    int osCode = 0;
    std::string walked = root;
    std::string part;
    bool failed = false;
    // An empty part (doubled separators) is skipped, and nothing more is tried after a failure.
    auto step = [&]() {
      if (part.empty() || failed) return;
      if (!walked.empty() && !os::isSeparator(walked.back())) walked += os::kSeparator;
      walked += part;
      part.clear();
      const std::string existing = os::findCase(walked);
      if (os::isFolder(existing)) {
        // An existing level is followed in its on-disk spelling.
        walked = existing;
        return;
      }
      rt::Status s = os::createFolder(walked);
      // A failed create counts only when the folder is still missing, e.g. when another process
      // made it meanwhile.
      if (!s.isOk() && !os::isFolder(walked)) {
        failed = true;
        osCode = s.osCode();
      }
    };
    for (char c : rest) {
      if (splitAt.find(c) != std::string::npos)
        step();
      else
        part += c;
    }
    step();
    exists = !failed && folderExists(path);
    if (exists || !ask) return exists;
    const std::string message = "Erro do DOS " + std::to_string(std::abs(osCode)) + " !;Ao criar a pasta " + path + " !";
    // Only choice 1, "Repetir", loops again; any other answer returns false.
    if (ui::alertBox(rt::Value(message), std::vector<std::string>{"Repetir", "Ignorar"}) != 1) return false;
  }
}

namespace {

rt::Value diretorio(std::span<rt::Value> args) {
  // A text argument asks whether that folder exists; with no text the current folder is returned.
  if (rt::arg(args, 0).isText()) return rt::Value(folderExists(rt::arg(args, 0).text()));
  return rt::Value(currentFolder());
}
rt::Value changeDir(std::span<rt::Value> args) { return rt::Value(changeFolder(rt::arg(args, 0).textOr(""))); }
rt::Value criaDir(std::span<rt::Value> args) {
  return rt::Value(createFolder(rt::arg(args, 0).textOr(""), rt::arg(args, 1).logicalOr(false),
                                rt::arg(args, 2).textOr(":\\")));
}

const rt::RoutineRegistration kRoutines{{"DIRETORIO", diretorio}, {"CHANGEDIR", changeDir}, {"CRIADIR", criaDir}};

}  // namespace

}  // namespace files
