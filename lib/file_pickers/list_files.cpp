/*
 * Runs the multi-file picker. pickFiles lists a folder's matching files as fixed-column lines,
 * draws a framed window and hands the lines to a choice list whose key routine,
 * pickFilesKeyRoutine, marks and unmarks lines and keeps the byte total on screen. The two share a
 * PickState through a stack that pickFiles pushes before the list runs and pops afterwards, so the
 * key routine works on the innermost picker. When the list ends, the marked lines are mapped back
 * to real names by index, and the screen and colour are restored.
 */
#include <algorithm>
#include <numeric>

#include "lib/file_pickers/file_lines.h"
#include "lib/file_pickers/file_pickers.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_attributes.h"
#include "platform/os/file_facts.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/screen.h"

namespace pickers {

namespace {

constexpr const char* kHeading = "Arquivo          Tamanho       Data     Hora   Selc.";
constexpr int kTotalRow = 20, kTotalCol = 15;

// State that one running picker shares with its key routine. list points at a ChoiceList local to
// pickFiles and is valid only while that call runs.
struct PickState {
  scr::ChoiceList* list = nullptr;
  unsigned long long total = 0;
  std::string textColour;
};

std::vector<PickState*>& picks() {
  static std::vector<PickState*> open;
  return open;
}

bool schemeOn() {
  auto v = rt::variables().getIf("LCONFCOR", 'L');
  return v && v->logical();
}

// The scheme variables are read only when LCONFCOR is a true logical; an unset or blank text
// variable falls back to the given colour.
std::string schemeOr(const char* name, const char* fallback) {
  if (!schemeOn()) return fallback;
  auto v = rt::variables().getIf(name, 'C');
  return v && !rt::alltrim(v->text()).empty() ? v->text() : std::string(fallback);
}

}  // namespace

int pickFilesKeyRoutine(int mode, int current, int) {
  PickState* st = picks().empty() ? nullptr : picks().back();
  scr::Screen& s = scr::screen();
  switch (mode) {
    // Moving past either end pushes the key for the other end, so the cursor wraps from the first
    // line to the last and back.
    case scr::choice::kHitTop: s.pushKey(scr::key::kCtrlPgDn); return scr::choice::kGoOn;
    case scr::choice::kHitBottom: s.pushKey(scr::key::kCtrlPgUp); return scr::choice::kGoOn;
    // An empty list ends the picker at once.
    case scr::choice::kNoItem: return scr::choice::kAbort;
    case scr::choice::kException: break;
    default: return scr::choice::kGoOn;
  }
  int k = s.lastKey();
  if (k == scr::key::kEsc) return scr::choice::kAbort;
  // Other keys are left to the list's letter search.
  if (k != scr::key::kSpace && k != scr::key::kEnter) return scr::choice::kGotoLetter;
  if (!st || current < 1 || current > static_cast<int>(st->list->items.size())) return scr::choice::kGoOn;
  std::string& line = st->list->items[static_cast<std::size_t>(current - 1)];
  bool selected = !lineSelected(line);
  setLineSelected(line, selected);
  unsigned long long size = lineSize(line);
  // Unmarking subtracts the line's size, clamped at zero so the unsigned total cannot wrap around.
  st->total = selected ? st->total + size : (st->total >= size ? st->total - size : 0);
  s.write(kTotalRow, kTotalCol, "Bytes Selecionados " + groupedNumber(st->total, 14), st->textColour);
  return scr::choice::kGoOn;
}

std::vector<std::string> pickFiles(const std::string& mask, bool fullPaths) {
  RT_FRAME("HBWINCRV", "LISTARQ");
  scr::Screen& s = scr::screen();
  rt::Value image = ui::saveWholeScreen();
  std::string colour = s.setColour(schemeOr("CCORGET", "N/W,W/N"));
  PickState state;
  state.textColour = schemeOr("CCORJAN", "N/W");

  std::string wanted = rt::alltrim(mask).empty() ? "*.*" : rt::alltrim(mask);
  // A mask may name a folder ("DADOS/*.DBF"): that folder is listed, by its name part.
  std::string folderPart, namePart = wanted;
  std::size_t sep = wanted.find_last_of("/\\:");
  if (sep != std::string::npos) {
    folderPart = wanted.substr(0, sep + 1);
    namePart = wanted.substr(sep + 1);
  }
  std::string folder = folderPart.empty() ? os::currentFolder() : os::hostPath(folderPart);
  std::vector<std::pair<std::string, std::string>> lines;  // (line, real name)
  if (auto listed = os::listFolder(folder)) {
    for (const os::DirEntry& e : listed.value()) {
      if (e.isFolder || !nameMatches(namePart, e.name)) continue;
      bool readOnly = (os::fileAttributes(folder + "/" + e.name) & os::kAttrReadOnly) != 0;
      lines.emplace_back(fileLine(e, readOnly), e.name);
    }
  }
  // Sorting by the whole line orders the files by their padded name first. lines and list.items
  // keep this same order, so index i of one matches index i of the other when the marks are read
  // back.
  std::sort(lines.begin(), lines.end());

  // The current folder appears in the title only when the mask has no folder or drive part. That
  // text, or otherwise the mask's folder part, becomes the prefix of full paths.
  std::string titleFolder = wanted.find(':') == std::string::npos && folderPart.empty() ? os::currentFolder() + "/" : "";
  ui::WindowRequest w;
  w.title = titleFolder + wanted;
  w.titleStyle = ui::kTitleTopCentre;
  ui::drawWindow(3, 10, 20, 65, w);
  s.write(4, 12, kHeading, state.textColour);
  s.write(5, 10, "\xC3" + std::string(54, '\xC4') + "\xB4", state.textColour);

  scr::ChoiceList list;
  list.top = 6;
  list.left = 11;
  list.bottom = 19;
  list.right = 64;
  for (const auto& l : lines) list.items.push_back(l.first);
  list.keyRoutine = [](int mode, int current, int row) { return pickFilesKeyRoutine(mode, current, row); };
  state.list = &list;
  picks().push_back(&state);
  scr::chooseFrom(list);
  picks().pop_back();

  std::vector<std::string> names;
  std::string prefix = titleFolder.empty() ? folderPart : titleFolder;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lineSelected(list.items[i])) names.push_back(fullPaths ? prefix + lines[i].second : lines[i].second);
  ui::restoreWholeScreen(image);
  s.setColour(colour);
  return names;
}

namespace {

using rt::arg;

rt::Value listArqRoutine(std::span<rt::Value> a) {
  rt::Value out = rt::Value::array();
  for (auto& n : pickFiles(arg(a, 0).textOr("*.*"), arg(a, 1).logicalOr(false))) out.arr().push_back(rt::Value(n));
  return out;
}

const rt::RoutineRegistration kRegistration{
    {"LISTARQ", listArqRoutine},
    {"TECLAS",
     [](std::span<rt::Value> a) {
       return rt::Value(pickFilesKeyRoutine(static_cast<int>(arg(a, 0).intOr(0)), static_cast<int>(arg(a, 1).intOr(1)),
                                            static_cast<int>(arg(a, 2).intOr(0))));
     }},
};

}  // namespace

}  // namespace pickers
