// RENFILE and NOMELONGO.
#include "lib/files/rename.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "lib/files/path_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace files {

namespace {

// kTargetExists is the OS code that makes renameLong ask about replacing. kReplacePause is the
// wait after deleting a target before renaming onto its name.
constexpr int kSilentRenameAttempts = 10;
constexpr double kRenameDialogSeconds = 3;
constexpr auto kReplacePause = std::chrono::milliseconds(500);
constexpr int kTargetExists = 183;

// One rename between host paths. The file replaced is the one at exactly the target's name:
// on a case-sensitive file system a name that differs only in case is another file (another
// table), never removed here.
rt::Status renameExact(const std::string& from, const std::string& to) {
  // A folder at the target's name is left in place, and the rename's own status then reports the
  // failure.
  if (os::exists(to) && !os::isFolder(to)) os::remove(to);
  return os::rename(from, to);
}

rt::Status renameOnce(std::string_view from, std::string_view to) {
  // Both names are trimmed. The source is looked up regardless of case, and the target only
  // translated to host form.
  return renameExact(os::findCase(rt::alltrim(from)), os::newFilePath(rt::alltrim(to)));
}

bool renameWithRetries(std::string_view from, std::string_view to, bool ask,
                       const std::function<rt::Status()>& once);

}  // namespace

bool renameFile(std::string_view from, std::string_view to, bool ask) {
  RT_FRAME("LIBTAB", "RENFILE");
  // The lambda is called afresh on each attempt, so the source's lookup regardless of case is
  // redone every time.
  return renameWithRetries(from, to, ask, [&] { return renameOnce(from, to); });
}

bool renameHostFile(const std::string& from, const std::string& to, bool ask) {
  RT_FRAME("LIBTAB", "RENFILE");
  return renameWithRetries(from, to, ask, [&] { return renameExact(from, to); });
}

namespace {

bool renameWithRetries(std::string_view from, std::string_view to, bool ask,
                       const std::function<rt::Status()>& once) {
  // With ask there is no limit: the loop repeats until success or "Cancelar" (button 2); a dialog
  // that closes by itself counts as a retry. Without ask, once() is called at most
  // kSilentRenameAttempts times.
  for (int attempt = 1;; ++attempt) {
    rt::Status status = once();
    if (status.isOk()) return true;
    if (ask) {
      ui::AlertRequest alert;
      alert.buttons = {"Tentar novamente", "Cancelar"};
      alert.timeoutSeconds = kRenameDialogSeconds;
      // The code is printed as its absolute value. Each ";" starts a new dialog row, so ";;"
      // leaves a blank row under "DOS Erro n !".
      const std::string message = "DOS Erro " + std::to_string(std::abs(status.osCode())) +
                                  " !;;Não foi possível renomear o arquivo;"_cp850.str() + std::string(from) +
                                  " para " + std::string(to) + ",;" + "o(s) arquivo(s) podem estar em uso.";
      if (ui::alertBox(rt::Value(message), alert) == 2) return false;
    } else if (attempt >= kSilentRenameAttempts) {
      return false;
    }
  }
}

}  // namespace

bool renameLong(std::string_view fromArg, std::string_view toArg, std::string_view folder, bool replace) {
  RT_FRAME("LIBTAB", "NOMELONGO");
  std::string from = rt::alltrim(fromArg);
  std::string to = rt::alltrim(toArg);
  const std::string dir = rt::alltrim(folder);
  // The folder applies only when it is set and differs from both names. Then only the file-name
  // parts are placed in it: folder "C:\D" with from "X\A.TXT" gives "C:\D\A.TXT".
  if (!dir.empty() && dir != from && dir != to) {
    from = joinPath(dir, fileNamePart(from));
    to = joinPath(dir, fileNamePart(to));
  }
  // The target replaced is the file at exactly that name, never a twin differing in case.
  auto exactTarget = [&] {
    const std::string t = os::newFilePath(to);
    return os::exists(t) && !os::isFolder(t) ? t : std::string();
  };
  // exactTarget is checked again each time it is used, so a target removed here is not looked for
  // again with a stale name.
  if (replace && !exactTarget().empty()) {
    os::remove(exactTarget());
    std::this_thread::sleep_for(kReplacePause);
  }
  for (;;) {
    rt::Status status = os::rename(os::findCase(from), os::newFilePath(to));
    if (status.isOk()) return true;
    // The replace question comes only when the OS reports kTargetExists and a file stands at
    // exactly that name. "Sim" (button 1) deletes it and retries. "Nao" falls through to the
    // general error dialog below.
    if (status.osCode() == kTargetExists && !exactTarget().empty()) {
      const std::string question = "O arquivo de destino;" + to + ";" + "já existe, deseja substitui-lo?"_cp850.str();
      if (ui::alertBox(rt::Value(question), std::vector<std::string>{" Sim ", " Nao "}) == 1) {
        os::remove(exactTarget());
        std::this_thread::sleep_for(kReplacePause);
        continue;
      }
    }
    const std::string message = "Atenção!;Ocorreu o erro "_cp850.str() + std::to_string(status.osCode()) +
                                " renomeando o arquivo;" + from + " para;" + to;
    // "Repetir" starts another attempt with no limit; only "Cancelar" ends the loop with false.
    if (ui::alertBox(rt::Value(message), std::vector<std::string>{"Repetir", "Cancelar"}) == 2) return false;
  }
}

namespace {

rt::Value renFile(std::span<rt::Value> args) {
  // RENFILE defaults to no dialog, while NOMELONGO's fourth argument defaults to replacing.
  return rt::Value(renameFile(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(""), rt::arg(args, 2).logicalOr(false)));
}
rt::Value nomeLongo(std::span<rt::Value> args) {
  return rt::Value(renameLong(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(""), rt::arg(args, 2).textOr(""),
                              rt::arg(args, 3).logicalOr(true)));
}

const rt::RoutineRegistration kRoutines{{"RENFILE", renFile}, {"NOMELONGO", nomeLongo}};

}  // namespace

}  // namespace files
