// START: where a written file is, and what to do with it. The folder and the file are opened
// through ABRIRPASTA, SHELL_EXECUTE and MYRUN called by name, as the other programs may put
// their own in place.
#include "lib/os/file_offer.h"

#include <span>

#include "lib/os/command_run.h"
#include "lib/files/folders.h"
#include "lib/files/path_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/mail_handoff.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

constexpr std::string_view kOk = "Ok";
constexpr std::string_view kOpenFolder = "P=Abrir Pasta";
constexpr std::string_view kOpenFile = "A=Abrir Arquivo";
constexpr std::string_view kSendMail = "E-Enviar e-mail";
constexpr std::size_t kShortNameLength = 12;  // 8.3 names: longer ones are long file names
constexpr std::size_t kShortBaseLength = 8;

bool isFile(std::string_view path) {
  if (rt::alltrim(path).empty()) return false;
  const std::string host = os::findCase(path);
  return os::exists(host) && !os::isFolder(host);
}

// The mail program that ATTACHMAIL hands files to is there (on this host the desktop's mail
// hand-off stands in for the system's mail utility).
bool mailUtilityFound() { return !os::mailProgram().empty(); }

// The mail choice is offered only where ATTACHMAIL, which it calls, is linked (lib/mail, which a
// program may leave out) and there is a mail program to hand the file to.
bool mailCanBeOffered() { return rt::registry().has("ATTACHMAIL") && mailUtilityFound(); }

// What START works out before it shows anything.
struct Offer {
  std::string path;        // as shown and acted on (made full when the name is short)
  std::string folder;      // the folder part of the path
  std::string baseName;    // without extension
  bool isFolder = false;
  std::size_t nameLength = 0;
  int mode = kStartFolderAndFile;
  int preselected = 0;
  bool shown = false;      // false: START does nothing
  std::vector<std::string> choices;
};

Offer planOffer(std::string_view pathIn, std::optional<int> modeIn, bool offerMail) {
  Offer o;
  o.path = std::string(pathIn);
  o.isFolder = !isFile(o.path) && files::folderExists(o.path);
  if (o.isFolder) {
    o.preselected = modeIn == kStartAtOnce ? 2 : 0;
  } else {
    const os::PathParts parts = os::splitPath(o.path);
    o.baseName = std::string(parts.name);
    o.nameLength = parts.fileName().size();
    o.preselected = modeIn == kStartAtOnce ? 3 : 0;
  }
  o.choices = {std::string(kOk), std::string(kOpenFolder)};
  o.mode = modeIn ? *modeIn : rt::upper(o.path).find(".TXT") != std::string::npos ? kStartFolderOnly : kStartFolderAndFile;
  if (o.nameLength <= kShortNameLength) o.path = files::trueName(o.path);
  o.folder = o.isFolder ? o.path : o.path.substr(0, os::fileNameStart(o.path));
  if (o.folder.size() > 1 && os::isSeparator(o.folder.back())) o.folder.pop_back();
  o.shown = isFile(o.path) || o.isFolder || o.nameLength > kShortNameLength;
  if (!o.shown) return o;
  if (o.mode == kStartAtOnce || (o.mode == kStartFolderAndFile && !o.isFolder)) o.choices.emplace_back(kOpenFile);
  if (offerMail && mailCanBeOffered()) o.choices.emplace_back(kSendMail);
  return o;
}

void callRoutine(std::string_view name, std::vector<rt::Value> args) {
  if (rt::registry().has(name)) rt::registry().call(name, std::move(args));
}

}  // namespace

std::vector<std::string> fileOfferChoices(std::string_view path, std::optional<int> mode, bool offerMail) {
  Offer o = planOffer(path, mode, offerMail);
  return o.shown ? o.choices : std::vector<std::string>{};
}

void offerFile(std::string_view pathIn, std::optional<int> modeIn, std::optional<std::string> message, bool offerMail) {
  RT_FRAME("DUZAZERO", "START");
  const rt::Value image = ui::saveWholeScreen();
  const Offer o = planOffer(pathIn, modeIn, offerMail);
  if (!o.shown) return;
  const std::string text = message ? *message : "O arquivo está disponível em:;"_cp850.str() + o.path + ";Selecione a ação"_cp850.str();

  int choice = o.preselected;
  if (o.mode != kStartAtOnce) {
    ui::messageLine("Selecione");
    choice = ui::alertBox(rt::Value(text), o.choices);
  }
  const std::string chosen =
      choice >= 1 && static_cast<std::size_t>(choice) <= o.choices.size() ? o.choices[static_cast<std::size_t>(choice - 1)] : "";
  if (chosen == kOpenFolder) {
    ui::messageLine("Abrindo pasta ... (" + o.folder + ")");
    callRoutine("ABRIRPASTA", {rt::Value(o.path)});
  } else if (chosen == kOpenFile) {
    ui::messageLine("Abrindo arquivo ... (" + o.path + ")");
    // A long name or a name with a blank cannot go through the interpreter's START, and a name
    // holding a character the interpreter acts on ("A&B.TXT" would run B.TXT) must not.
    if (o.path.find_first_of(" &|<>^%!()\"") != std::string::npos ||
        (!o.baseName.empty() && o.baseName.size() > kShortBaseLength))
      callRoutine("SHELL_EXECUTE", {rt::Value(o.path)});
    else
      callRoutine("MYRUN", {rt::Value(interpreterPath() + " /C START " + o.path)});
  } else if (chosen == kSendMail) {
    callRoutine("ATTACHMAIL", {rt::Value(o.path)});
  }
  ui::restoreWholeScreen(image);
}

namespace {

rt::Value startRoutine(std::span<rt::Value> args) {
  const rt::Value& mode = rt::arg(args, 1);
  const rt::Value& message = rt::arg(args, 2);
  offerFile(rt::arg(args, 0).textOr(""), mode.isNumber() ? std::optional<int>(static_cast<int>(mode.asInt())) : std::nullopt,
            message.isText() ? std::optional<std::string>(message.text()) : std::nullopt,
            rt::arg(args, 3).logicalOr(false));
  return {};
}

const rt::RoutineRegistration kRoutines{{"START", startRoutine}};

}  // namespace

}  // namespace los
