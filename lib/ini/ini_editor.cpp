#include "lib/ini/ini_editor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/ui/input_fields.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/memo_editor.h"
#include "platform/screen/screen.h"

namespace ini {

namespace {

constexpr int kSearchWidth = 40;
constexpr int kAltI = 279;
constexpr int kAltE = 274;
constexpr std::string_view kRememberedValuesFile = "COOKIE.SYS";

// The search state of one running editor; nested editors stack.
struct SearchState {
  std::string text;      // the file's text as read when the editor opened
  int lineWidth = kDefaultLineWidth;
  std::string previous;  // the previous search text
  int lastHit = 0;       // line of the last hit, 1-based; 0 = none
};

std::vector<SearchState>& searches() {
  static std::vector<SearchState> stack;
  return stack;
}

// Pops the editor's search state however the editor ends.
class SearchScope {
 public:
  SearchScope(std::string text, int lineWidth) { searches().push_back({std::move(text), lineWidth, "", 0}); }
  ~SearchScope() { searches().pop_back(); }
  SearchScope(const SearchScope&) = delete;
  SearchScope& operator=(const SearchScope&) = delete;
};

// Binds a key for the scope and puts its previous binding back at the end.
class KeyScope {
 public:
  KeyScope(int key, scr::KeyAction action) : key_(key), previous_(scr::screen().getKey(key)) {
    scr::screen().setKey(key, std::move(action));
  }
  KeyScope(int key, std::function<void(int)> action) : key_(key), previous_(scr::screen().bindKey(key, std::move(action))) {}
  ~KeyScope() { scr::screen().setKey(key_, previous_); }
  KeyScope(const KeyScope&) = delete;
  KeyScope& operator=(const KeyScope&) = delete;

 private:
  int key_;
  scr::KeyAction previous_;
};

bool hasFolder(std::string_view name) { return os::fileNameStart(name) > 0; }

bool sameName(std::string_view a, std::string_view b) {
  return rt::upper(os::fullPath(a)) == rt::upper(os::fullPath(b)) || os::sameFile(os::findCase(a), os::findCase(b));
}

// Alt+I inside the editor: the remembered-values file in a nested editor, unless it is the
// file being edited or does not exist.
void bindRememberedValuesKey(std::string_view file, std::vector<std::unique_ptr<KeyScope>>& keys) {
  std::string remembered = cfg::sysToCfg(kRememberedValuesFile);
  bool opens = !sameName(file, remembered) && os::isRegularFile(os::findCase(remembered));
  if (opens)
    keys.push_back(std::make_unique<KeyScope>(kAltI, [remembered](int) { editIni(remembered); }));
  else
    keys.push_back(std::make_unique<KeyScope>(kAltI, [](int) {}));
}

}  // namespace

void editIni(std::string_view file, bool editable, int lineWidth) {
  RT_FRAME("HBCFGCRV", "EDITINI");
  scr::Screen& s = scr::screen();
  std::vector<std::unique_ptr<KeyScope>> keys;
  keys.push_back(std::make_unique<KeyScope>(kFindKey, [](int) { findInEditor(); }));
  const std::string savedScreen = s.saveAll();
  const std::string title = hasFolder(file) ? std::string(file) : os::fullPath(file);
  bindRememberedValuesKey(file, keys);
  keys.push_back(std::make_unique<KeyScope>(kAltE, [](int) {}));

  const std::string savedColour = s.colour();
  if (auto colour = rt::variables().getIf("CCORGET", 'C')) s.setColour(colour->text());
  const scr::CursorShape savedCursor = s.setCursor(editable ? scr::CursorShape::Normal : scr::CursorShape::None);

  std::string original;
  const std::string path = os::findCase(file);
  const bool existed = os::isRegularFile(path);
  if (cfg::fmemoRead(existed ? path : std::string(file), original)) {
    SearchScope search(original, lineWidth);
    ui::WindowRequest window;
    window.title = title;
    window.titleStyle = ui::kTitleTopCentre;
    ui::drawWindow(4, 0, s.maxRow() - 4, s.maxCol() - 2, window);
    ui::messageLine(std::string("[ESC]=Sai, ") + (editable ? "[CTRL+W]=Grava," : "") + " [F3]=Procura");

    scr::MemoEdit edit;
    edit.text = original;
    edit.top = 5, edit.left = 1, edit.bottom = s.maxRow() - 5, edit.right = s.maxCol() - 3;
    edit.editable = editable;
    edit.lineWidth = lineWidth;
    scr::MemoResult result = scr::editMemo(edit);
    const std::string& text = result.saved ? result.text : original;
    // Esc writes the text as it was (with its final line end); a file that did not exist is
    // not created empty, and a text only shown is not written.
    if (editable && (existed || !text.empty())) cfg::memoWrite(existed ? path : std::string(file), text, true);
  }

  s.setCursor(savedCursor);
  s.setColour(savedColour);
  keys.clear();
  s.restoreAll(savedScreen);
}

void findInEditor() {
  RT_FRAME("HBCFGCRV", "FINDSTR");
  if (searches().empty()) return;
  SearchState& state = searches().back();
  scr::Screen& s = scr::screen();
  KeyScope unbound(kFindKey, scr::KeyAction());
  const std::string savedScreen = s.saveAll();

  ui::InputWindowRequest ask;
  ask.title = "Procura";
  ask.initial = rt::Value(rt::padRight(state.previous, kSearchWidth));
  rt::Value answer = ui::inputWindow(ask);
  std::string wanted = answer.isText() ? rt::alltrim(answer.text()) : std::string();
  if (!wanted.empty()) {
    ui::messageLine("Procurando...");
    if (wanted != state.previous) state.lastHit = 0;
    state.previous = wanted;
    const std::string needle = rt::upper(wanted);
    std::vector<std::string> lines = rt::memoLines(state.text, state.lineWidth, 4, false);
    int hit = 0;
    for (int n = state.lastHit + 1; n <= static_cast<int>(lines.size()) && hit == 0; ++n)
      if (rt::upper(lines[static_cast<std::size_t>(n - 1)]).find(needle) != std::string::npos) hit = n;
    if (hit > 0) {
      state.lastHit = hit;
      // The editor reads these as typed: to the start of the text, down to the line, its start.
      s.pushKey(scr::key::kCtrlPgUp);
      for (int i = 1; i < hit; ++i) s.pushKey(scr::key::kDown);
      s.pushKey(scr::key::kHome);
    } else if (state.lastHit > 0) {
      state.lastHit = 0;
      ui::alertBox(rt::Value("Nenhuma outra ocorrência encontrada !"_cp850.str()), std::vector<std::string>{"Ok"});
    } else {
      ui::alertBox(rt::Value("Ocorrência não encontrada !"_cp850.str()), std::vector<std::string>{"Ok"});
    }
  }
  s.restoreAll(savedScreen);
}

}  // namespace ini
