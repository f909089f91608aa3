// FILECOPY32.
#include "lib/os/shell_copies.h"

#include <span>

#include "lib/os/shell_failure.h"
#include "lib/files/path_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_facts.h"
#include "platform/os/file_times.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace los {

namespace {

constexpr const char* kCopyingMessage = "Copiando...";

// False when either file is missing or is a folder. Dates are compared in whole seconds, so a
// difference below a second still counts as the same.
bool sameSizeAndDate(const std::string& a, const std::string& b) {
  auto fa = os::fileTimes(a);
  auto fb = os::fileTimes(b);
  if (!fa || !fb || fa.value().isFolder || fb.value().isFolder) return false;
  return fa.value().size == fb.value().size &&
         fa.value().modified.epochSeconds == fb.value().modified.epochSeconds;
}

// The ';' splits the message into two rows. Only the first button, "Sim", counts as yes.
bool askReplace(const std::string& name) {
  const std::string message =
      "O arquivo " + name + " já existe na pasta de destino.;Deseja substituí-lo?"_cp850.str();
  return ui::alertBox(rt::Value(message), std::vector<std::string>{"Sim", "Não"_cp850.str()}) == 1;
}

// The copy with the shell's simple progress window: a bar with the percentage copied and no
// file name; Esc asks whether to cancel. The screen beneath is put back after each attempt.
rt::Status copyShowingProgress(const std::string& source, const std::string& copy) {
  // The progress bar draws over the screen, so the whole screen is saved first and put back
  // whether the copy succeeds, fails or is cancelled.
  scr::Screen& s = scr::screen();
  const std::string beneath = s.saveAll();
  // The callback passes on what the bar returns; a cancel from the user ends the copy with
  // kCopyCancelled.
  const rt::Status copied = os::copyFileKeepingTimes(source, copy, [](std::uint64_t done, std::uint64_t size) {
    ui::ProgressRequest bar;
    bar.current = static_cast<long long>(done);
    bar.total = static_cast<long long>(size);
    bar.message = kCopyingMessage;
    bar.cancellable = true;
    return ui::progressBar(bar);
  });
  s.restoreAll(beneath);
  return copied;
}

}  // namespace

bool fileCopy32(std::string_view sourceIn, const rt::Value& destinationIn, bool yesToAll,
                bool simpleProgress) {
  RT_FRAME("FILE_SYS", "FILECOPY32");
  const std::string source = files::trueName(sourceIn);
  const std::string name = files::fileNamePart(source);
  std::string destination;
  // A destination that is not text, or is blank, means the current folder.
  if (!destinationIn.isText() || rt::alltrim(destinationIn.text()).empty()) {
    destination = files::joinPath(os::currentFolder(), name);
  } else {
    destination = files::trueName(rt::alltrim(destinationIn.text()));
    // An existing folder gets the source's name added. Any other destination is read as a file
    // path, and only its folder is kept.
    if (os::isFolder(os::findCase(destination))) destination = files::joinPath(destination, name);
  }
  // The copy keeps the source's name in the destination's folder.
  const std::string folder = files::folderPart(destination, false);
  // For example, "destino/OUTRO.DBF" writes "destino/RIPROD.DBF".
  const std::string copy = files::joinPath(folder, name);
  const std::string hostSource = os::findCase(source);
  const std::string hostCopy = os::findCase(copy);

  // A copy onto itself is skipped, and the comparison below then reports true.
  const bool onItself = os::exists(hostCopy) && os::sameFile(hostSource, hostCopy);
  // The question is asked only when the source exists. A missing source goes on to runOrRaise,
  // which reports it under the source's name.
  const bool replaceRefused =
      !onItself && os::exists(hostCopy) && !yesToAll && os::exists(hostSource) && !askReplace(name);
  if (!onItself && !replaceRefused)
    runOrRaise(rt::ErrorCode::Create, "FILECOPY32", os::exists(hostSource) ? copy : source, [&] {
      if (!simpleProgress) return os::copyFileKeepingTimes(source, copy);
      const rt::Status copied = copyShowingProgress(source, copy);
      // Cancelled by the user: no failure for the error handler; the copy is simply not there.
      return copied.osCode() == os::kCopyCancelled ? rt::Status::ok() : copied;
    });
  // The comparison is with the destination as completed, not with the copy. A different file name
  // therefore gives false even after a good copy.
  return sameSizeAndDate(os::findCase(source), os::findCase(destination));
}

namespace {

const rt::RoutineRegistration kRoutines{
    {"FILECOPY32",
     [](std::span<rt::Value> a) {
       // Missing arguments fall back to an empty source, no destination, and false for both flags.
       return rt::Value(fileCopy32(rt::arg(a, 0).textOr(""), rt::arg(a, 1), rt::arg(a, 2).logicalOr(false),
                                   rt::arg(a, 3).logicalOr(false)));
     }},
};

}  // namespace

}  // namespace los
