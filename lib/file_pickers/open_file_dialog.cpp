// BUSCAARQUIVO. The system asked Windows for its open-file dialog; here the same choice is
// made in the text screen: a window lists the folders (to walk into) and the files of the
// chosen type of the folder being looked at; Tab changes the type, Enter opens a folder or
// takes a file, Esc gives up. The current folder is never changed by the walk.
#include <algorithm>
#include <filesystem>

#include "lib/file_pickers/file_lines.h"
#include "lib/file_pickers/file_pickers.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace pickers {

namespace {

constexpr const char* kTitle = "Selecione um arquivo para importar";
constexpr int kTop = 3, kLeft = 8, kBottom = 21, kRight = 71;
constexpr int kListTop = kTop + 4, kListBottom = kBottom - 2;
// The inner width between the frame columns is 71 - 8 - 1 = 62, and the list runs from row 7 to
// row 19.
constexpr int kWidth = kRight - kLeft - 1;

// When parent_path is empty or equal to the folder, the result is the folder itself, so entriesOf
// adds no [..] entry there.
std::string parentOf(const std::string& folder) {
  std::filesystem::path p(folder);
  std::string parent = p.parent_path().string();
  return parent.empty() ? folder : parent;
}

// Avoids a doubled separator when the folder already ends in one; joined(current, "") therefore
// gives the folder with a trailing separator.
std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && os::isSeparator(folder.back())) return folder + name;
  return folder + "/" + name;
}

struct Entry {
  std::string shown;
  std::string name;
  bool folder = false;
};

// Lists [..] first, then every subfolder in brackets without filtering, then the files matching
// the filter's pattern. A folder that cannot be listed gives only [..].
std::vector<Entry> entriesOf(const std::string& folder, const FileFilter& filter) {
  std::vector<Entry> out;
  if (parentOf(folder) != folder) out.push_back({"[..]", "..", true});
  auto listed = os::listFolder(folder);
  if (!listed) return out;
  for (const os::DirEntry& e : listed.value())
    if (e.isFolder) out.push_back({"[" + e.name + "]", e.name, true});
  for (const os::DirEntry& e : listed.value())
    if (!e.isFolder && nameMatches(filter.pattern, e.name)) out.push_back({e.name, e.name, false});
  return out;
}

}  // namespace

std::optional<std::string> chooseFile(const std::vector<FileFilter>& given, const std::string& proposed) {
  RT_FRAME("HBWINCRV", "BUSCAARQUIVO");
  scr::Screen& s = scr::screen();
  std::vector<FileFilter> filters = given;
  // An all-files type is always appended, so Tab cycles through the given types and then this one.
  filters.push_back({"Todos os arquivos (*.*)", "*.*"});
  const std::string current = os::currentFolder();
  std::string folder = current;
  std::string wantedName;
  // A proposed name whose folder exists starts the walk in that folder, with the file preselected
  // if it appears in the list.
  if (!rt::alltrim(proposed).empty()) {
    std::string full = os::fullPath(os::hostPath(rt::alltrim(proposed)));
    std::string dir = parentOf(full);
    if (os::isFolder(dir)) {
      folder = dir;
      wantedName = std::filesystem::path(full).filename().string();
    }
  }
  rt::Value image = ui::saveWholeScreen();
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::None);
  std::optional<std::string> chosen;
  std::size_t filter = 0;
  ui::WindowRequest w;
  w.title = kTitle;
  w.titleStyle = ui::kTitleTopCentre;
  for (bool done = false; !done;) {
    std::vector<Entry> entries = entriesOf(folder, filters[filter]);
    ui::drawWindow(kTop, kLeft, kBottom, kRight, w);
    s.write(kTop + 1, kLeft + 1, rt::padRight("Pasta: " + folder, kWidth));
    s.write(kTop + 2, kLeft + 1, rt::padRight("Tipo:  " + filters[filter].description, kWidth));
    s.write(kTop + 3, kLeft, "\xC3" + std::string(kWidth, '\xC4') + "\xB4");
    s.write(kBottom - 1, kLeft + 1, rt::padRight("[Enter]=Abre/Escolhe  [Tab]=Tipo  [Esc]=Cancela", kWidth));
    scr::ChoiceList list;
    list.top = kListTop;
    list.left = kLeft + 1;
    list.bottom = kListBottom;
    list.right = kRight - 1;
    for (const Entry& e : entries) list.items.push_back(e.shown);
    // An empty list still gets one blank line; choosing it lands beyond the entries, which ends
    // the dialog below.
    if (list.items.empty()) list.items.push_back("");
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (!entries[i].folder && entries[i].name == wantedName) list.current = static_cast<int>(i) + 1;
    int endKey = 0;
    // Enter or a double click selects. Esc and Tab both abort the list, but endKey records which
    // one so the loop can tell them apart.
    list.keyRoutine = [&endKey](int mode, int, int) {
      if (mode == scr::choice::kNoItem) return scr::choice::kAbort;
      if (mode != scr::choice::kException) return scr::choice::kGoOn;
      int k = scr::screen().lastKey();
      if (k == scr::key::kEnter || k == scr::key::kLeftDoubleClick) return scr::choice::kSelect;
      if (k == scr::key::kEsc || k == scr::key::kTab) {
        endKey = k;
        return scr::choice::kAbort;
      }
      return scr::choice::kGotoLetter;
    };
    int picked = scr::chooseFrom(list).chosen;
    if (endKey == scr::key::kTab) {
      // Tab wraps to the first type after the last: with one given type the index goes 0 -> 1 ->
      // 0.
      filter = (filter + 1) % filters.size();
      continue;
    }
    if (picked == 0 || picked > static_cast<int>(entries.size())) {
      // Any other abort without a pick redraws the same folder.
      if (endKey == scr::key::kEsc || entries.empty()) done = true;
      continue;
    }
    const Entry& e = entries[static_cast<std::size_t>(picked - 1)];
    if (e.folder) {
      // Entering a folder forgets the proposed name, so nothing is preselected there.
      folder = e.name == ".." ? parentOf(folder) : joined(folder, e.name);
      wantedName.clear();
      continue;
    }
    std::string full = joined(folder, e.name);
    std::string prefix = joined(current, "");
    // A file below the current folder is given relative to it: with current "/w", the file
    // "/w/sub/x.csv" gives "sub/x.csv".
    if (full.compare(0, prefix.size(), prefix) == 0) full = full.substr(prefix.size());
    chosen = full;
    done = true;
  }
  s.setCursor(cursor);
  ui::restoreWholeScreen(image);
  // Puts the current folder back if anything changed it while the dialog ran.
  if (os::currentFolder() != current) (void)os::changeFolder(current);
  return chosen;
}

namespace {

using rt::arg;

std::vector<FileFilter> filtersOf(const rt::Value& v) {
  std::vector<FileFilter> out;
  if (!v.isArray()) return out;
  const auto& l = v.arr();
  // A single array of two texts is one type. Otherwise each element that is an array of at least
  // two gives a type, with "" and "*.*" for missing texts.
  if (l.size() == 2 && l[0].isText() && l[1].isText()) return {{l[0].text(), l[1].text()}};
  for (const rt::Value& pair : l)
    if (pair.isArray() && pair.arr().size() >= 2) out.push_back({pair.arr()[0].textOr(""), pair.arr()[1].textOr("*.*")});
  return out;
}

rt::Value buscaArquivoRoutine(std::span<rt::Value> a) {
  scr::Field* field = widgets::activeField();
  std::string proposed;
  // The active field's text becomes the proposed name when that field is a character field.
  if (field && field->edit.kind() == 'C') proposed = field->edit.text();
  auto name = chooseFile(filtersOf(widgets::formValues().get("aTipoArquivo")), proposed);
  if (!name) return rt::Value();
  if (!a.empty()) {
    a[0] = rt::Value(rt::alltrim(*name));
  } else if (field) {
    scr::Screen& s = scr::screen();
    // Without a result argument the name is typed into the active field, padded to the larger of
    // the field size and the name length, and then Home returns to the field's start.
    s.keyboard(rt::padRight(*name, static_cast<std::size_t>(std::max(field->edit.size(), static_cast<int>(name->size())))));
    s.pushKey(scr::key::kHome);
  }
  return rt::Value();
}

const rt::RoutineRegistration kRegistration{{"BUSCAARQUIVO", buscaArquivoRoutine}};

}  // namespace

}  // namespace pickers
