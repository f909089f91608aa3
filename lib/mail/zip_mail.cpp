// _ZIPMAIL.
#include "lib/mail/zip_mail.h"

#include <span>

#include "lib/config/program_run.h"
#include "lib/errors/dos_messages.h"
#include "lib/mail/attach_mail.h"
#include "lib/mail/compress.h"
#include "lib/mail/file_copy.h"
#include "lib/mail/file_list.h"
#include "lib/files/path_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/form.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"

namespace mail {

namespace {

// Window corners of the dialog, matching the rows and columns the header names.
constexpr int kTop = 10, kLeft = 10, kBottom = 14, kRight = 70;
// The mask prompt and the running count sit on the window's inner rows 12 and 13.
constexpr int kAskRow = 12, kAskCol = 11, kCountRow = 13;
constexpr std::size_t kMaskWidth = 60;
constexpr const char* kMaskPicture = "@!S48";
constexpr double kConfirmSeconds = 10;
constexpr double kQuietChoiceSeconds = 5;
// The key codes scanned when the bindings are put aside by hand.
constexpr int kFirstHotKey = -50, kLastHotKey = 385;

// The hot keys are put aside while the dialog runs (SETKEYS when the menus are linked; the
// same by hand otherwise: every binding but F1 to F12 cleared, and all put back at the end).
class HotKeysAside {
 public:
  HotKeysAside() {
    // With SETKEYS linked, whatever it returns is kept and handed back to it in the destructor.
    if (rt::registry().has("SETKEYS")) {
      saved_ = rt::registry().call("SETKEYS");
      viaRoutine_ = true;
      return;
    }
    scr::Screen& s = scr::screen();
    for (int k = kFirstHotKey; k <= kLastHotKey; ++k) {
      // F1 to F12 stay bound, so the function keys keep working inside the dialog.
      if (isFunctionKey(k)) continue;
      scr::KeyAction a = s.getKey(k);
      if (a.isNil()) continue;
      kept_.emplace_back(k, a);
      // Each binding is cleared only after it is kept, so the destructor restores exactly what was
      // there.
      s.setKey(k, rt::Value());
    }
  }
  ~HotKeysAside() {
    if (viaRoutine_) {
      rt::registry().call("SETKEYS", {saved_});
      return;
    }
    for (auto& [k, a] : kept_) scr::screen().setKey(k, a);
  }
  HotKeysAside(const HotKeysAside&) = delete;
  HotKeysAside& operator=(const HotKeysAside&) = delete;

 private:
  static bool isFunctionKey(int k) {
    return k == scr::key::kF1 || (k >= -9 && k <= -1) || k == scr::key::kF11 || k == scr::key::kF12;
  }
  bool viaRoutine_ = false;
  rt::Value saved_;
  std::vector<std::pair<int, scr::KeyAction>> kept_;
};

// Screen, colour and cursor as the caller had them, put back at the end.
class ScreenAside {
 public:
  // The screen image and colour are taken before anything changes; the previous cursor shape comes
  // back from setCursor.
  ScreenAside() : image_(ui::saveWholeScreen()), colour_(scr::screen().colour()) {
    cursor_ = scr::screen().setCursor(scr::CursorShape::Normal);
    // CCORGET's colour is applied only when it is found and not blank; otherwise the caller's
    // colour stays.
    if (auto get = rt::variables().getIf("CCORGET", 'C'); get && !rt::alltrim(get->text()).empty())
      scr::screen().setColour(get->text());
  }
  ~ScreenAside() {
    scr::screen().setColour(colour_);
    scr::screen().setCursor(cursor_);
    // The screen image goes back last, after colour and cursor.
    restoreScreen();
  }
  // Quiet mode calls this early, so the packing runs over the caller's screen rather than the
  // dialog.
  void restoreScreen() { ui::restoreWholeScreen(image_); }

 private:
  rt::Value image_;
  std::string colour_;
  scr::CursorShape cursor_;
};

// The one value the mask field edits.
class MaskVariable : public scr::FormVariables {
 public:
  rt::Value get(std::string_view) const override { return value_; }
  void set(std::string_view, rt::Value value) override { value_ = std::move(value); }
  // Sixty blanks, the field's width, so the next read starts with an empty field.
  void clear() { value_ = rt::Value(std::string(kMaskWidth, ' ')); }

 private:
  rt::Value value_{std::string(kMaskWidth, ' ')};
};

bool ctrlHeld() {
  auto held = rt::registry().callIfRegistered("ISCTRL");
  // False when ISCTRL is not linked or returns something other than a logical.
  return held && held->isLogical() && held->logical();
}

// Asks for masks until Esc. False when the dialog must end at once (the hidden second copy
// was started).
bool collectFiles(rt::Array& list, bool quiet) {
  ui::WindowRequest window;
  window.title = "Compactar e enviar";
  ui::drawWindow(kTop, kLeft, kBottom, kRight, window);
  scr::Screen& s = scr::screen();
  // "Arquivo.:" in quiet mode, "Arquivo :" otherwise.
  const std::string label = std::string("Arquivo") + (quiet ? "." : " ") + ":";
  s.write(kAskRow, kAskCol, label);
  MaskVariable mask;
  scr::Form form(mask);
  // The field starts one column after the label.
  form.add(kAskRow, kAskCol + static_cast<int>(label.size()) + 1, "CARQUIVO", kMaskPicture);
  long long total = 0;
  for (;;) {
    const scr::ReadResult read = form.read();
    // Esc ends collecting without error; the caller then stops if the list is still empty.
    if (read.escaped) return true;
    const std::string answer = rt::alltrim(mask.get("").textOr(""));
    // A blank answer asks again.
    if (answer.empty()) continue;
    if (asksForStandardSet(answer)) {
      if (quiet) {
        rt::registry().callIfRegistered("SHELL_EXECUTE",
                                        {rt::Value(cfg::executablePath()), rt::Value(), rt::Value(0), rt::Value("/COMPACTA")});
        return false;
      }
      // Only "#TUDO" is cleared from the field; an ordinary mask stays for editing.
      mask.clear();
      for (const std::string& m : standardSetMasks()) total += addMatchingFiles(list, m);
    } else {
      total += addMatchingFiles(list, answer);
    }
    // total holds the bytes of newly added paths only, e.g. "2 arquivo(s) na lista, 1KB".
    const std::string line = std::to_string(list.size()) + " arquivo(s) na lista, " + sizeText(total);
    // Padded to the window's right edge so a shorter line covers a longer earlier one.
    s.write(kCountRow, kAskCol, rt::padRight(line, static_cast<std::size_t>(kRight - kAskCol)));
  }
}

// POPMENU when the menus are linked; else the same options in a choice list in a menu window
// at the cursor.
int chooseAction() {
  const std::vector<std::string>& options = archiveChoices();
  if (rt::registry().has("POPMENU")) {
    rt::Array items;
    for (const std::string& o : options) items.push_back(rt::Value(o));
    const rt::Value chosen = rt::registry().call("POPMENU", {rt::Value::array(std::move(items))});
    // A non-numeric POPMENU result becomes 0, which the switch treats as doing nothing.
    return chosen.isNumber() ? static_cast<int>(chosen.asInt()) : 0;
  }
  scr::Screen& s = scr::screen();
  const int height = static_cast<int>(options.size()) + 2;
  // The width comes from the first option; the options are padded to one length.
  const int width = static_cast<int>(options.front().size()) + 2;
  // The menu opens at the cursor, moved back only as far as needed to fit on the screen.
  const int top = std::clamp(s.row(), 0, s.maxRow() - height);
  const int left = std::clamp(s.col(), 0, s.maxCol() - width);
  // What lies under the menu is saved before drawing and put back once a choice is made.
  const std::string under = s.saveRegion(top, left, std::min(top + height, s.maxRow()), std::min(left + width, s.maxCol()));
  ui::WindowRequest window;
  window.menuWindow = true;
  ui::drawWindow(top, left, top + height - 1, left + width - 1, window);
  scr::ChoiceList list;
  list.top = top + 1;
  list.left = left + 1;
  list.bottom = top + height - 2;
  list.right = left + width - 2;
  list.items = options;
  const int chosen = scr::chooseFrom(list).chosen;
  s.restoreRegion(top, left, std::min(top + height, s.maxRow()), std::min(left + width, s.maxCol()), under);
  return chosen;
}

void showCopyFailure(const std::string& target, const rt::Status& s) {
  ui::alertBox(rt::Value("Não foi possível copiar o arquivo;"_cp850.str() + target + ";" + err::dosMessage(s.osCode())),
               std::vector<std::string>{"Ok"});
}

void copyToDesktop(const std::string& archive) {
  // The first copy is made in the current folder: "TM1234.zip" becomes "COMP<yyyymmdd>.zip".
  const std::string copy = desktopCopyName(archive, rt::Date::today().toDtos());
  if (rt::Status s = copyFile(archive, copy); !s) return showCopyFailure(copy, s);
  auto desktop = rt::registry().callIfRegistered("GETSPECIALFOLDER", {rt::Value("Desktop")});
  // Without GETSPECIALFOLDER or with a blank answer, only the current-folder copy is made.
  if (!desktop || !desktop->isText() || rt::alltrim(desktop->text()).empty()) return;
  const std::string target = files::joinPath(rt::alltrim(desktop->text()), copy);
  // The desktop copy is taken from the current-folder copy, so it carries the same name.
  if (rt::Status s = copyFile(copy, target); !s) showCopyFailure(target, s);
}

void sendRenamed(const std::string& archive) {
  const std::string renamed = renamedForMail(archive);
  // On failure the alert is shown and nothing is attached.
  if (rt::Status s = os::rename(os::findCase(archive), os::newFilePath(renamed)); !s) {
    ui::alertBox(rt::Value("Não foi possível renomear o arquivo;"_cp850.str() + archive + ";" + err::dosMessage(s.osCode())),
                 std::vector<std::string>{"Ok"});
    return;
  }
  attachToMail({renamed}, true);
}

}  // namespace

const std::vector<std::string>& archiveChoices() {
  static const std::vector<std::string> choices{"Copiar para area de trabalho", "Anexar ao e-mail            ",
                                                "Anexar ao e-mail (renomeado)", "Cancelar                    "};
  return choices;
}

std::string renamedForMail(const std::string& archive) {
  // "TM1234.zip" gives "TM1234.REN"; a name shorter than three characters becomes just "REN".
  return archive.size() < 3 ? std::string("REN") : archive.substr(0, archive.size() - 3) + "REN";
}

std::string desktopCopyName(const std::string& archive, const std::string& yyyymmdd) {
  const std::string name = archive.substr(os::fileNameStart(archive));
  const std::size_t dot = name.rfind('.');
  // Only the last dot counts: "A.B.zip" gives ".zip"; a name without a dot gives "COMP<yyyymmdd>"
  // alone.
  return "COMP" + yyyymmdd + (dot == std::string::npos ? std::string() : name.substr(dot));
}

void zipAndSend(const ZipMailRequest& request) {
  RT_FRAME("HBCFGCRV", "_ZIPMAIL");
  // An explicit quiet flag wins over ISCTRL.
  const bool quiet = request.quiet ? *request.quiet : ctrlHeld();
  ScreenAside screen;
  // Declared after screen, so its destructor runs first: the keys come back before the screen.
  HotKeysAside keys;

  rt::Value listValue = rt::Value::array();
  rt::Array& list = listValue.arr();
  // Files given by the caller skip the dialog altogether, even when the list is empty.
  if (request.files) {
    for (const std::string& f : *request.files) list.push_back(rt::Value(f));
  } else if (!collectFiles(list, quiet)) {
    return;
  }
  // Nothing to pack: the destructors put screen and keys back.
  if (list.empty()) return;
  if (!quiet) {
    ui::AlertRequest confirm;
    confirm.buttons = {"Sim", "Nao"};
    confirm.timeoutSeconds = kConfirmSeconds;
    // Anything but the first button ends without packing.
    if (ui::alertBox(rt::Value("Confirma a compactação dos arquivos ?"_cp850.str()), confirm) != 1) return;
  } else {
    screen.restoreScreen();
  }

  CompressRequest pack;
  for (const rt::Value& v : list) pack.files.push_back(v.text());
  pack.name = request.name;
  pack.folder = request.folder;
  // The password is derived from today's date.
  pack.password = datePassword(rt::Date::today());
  pack.quiet = quiet;
  const std::string archive = compressFiles(pack);
  // An empty archive name means the packing failed.
  if (archive.empty()) {
    ui::alertBox(rt::Value("Não foi possível compactar !"_cp850.str()), std::vector<std::string>{"Ok"});
    return;
  }

  int choice = 1;
  // Waits up to 5 seconds for a key whose value is ignored; the choice stays 1.
  if (quiet) scr::screen().inkey(kQuietChoiceSeconds);
  else choice = chooseAction();
  // "Cancelar" (4) and 0 fall to default and do nothing.
  switch (choice) {
    case 1: copyToDesktop(archive); break;
    case 2: attachToMail({archive}, true); break;
    case 3: sendRenamed(archive); break;
    default: break;
  }
}

namespace {

rt::Value zipMailRoutine(std::span<rt::Value> args) {
  ZipMailRequest r;
  // As a hot-key action the routine receives (routine name, line, variable name): none of
  // them is its own argument, and it asks for everything.
  const bool fromHotKey = rt::arg(args, 1).isNumber();
  if (!fromHotKey) {
    if (rt::arg(args, 0).isArray()) {
      r.files.emplace();
      for (const rt::Value& e : rt::arg(args, 0).arr())
        if (e.isText() && !rt::alltrim(e.text()).empty()) r.files->push_back(rt::alltrim(e.text()));
    }
    r.name = rt::alltrim(rt::arg(args, 1).textOr(""));
    r.folder = rt::alltrim(rt::arg(args, 2).textOr(""));
    // A non-logical fourth argument leaves quiet unset, so ISCTRL decides.
    if (rt::arg(args, 3).isLogical()) r.quiet = rt::arg(args, 3).logical();
  }
  zipAndSend(r);
  return {};
}

const rt::RoutineRegistration kRoutines{{"_ZIPMAIL", zipMailRoutine}};

}  // namespace

}  // namespace mail
