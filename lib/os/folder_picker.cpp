// FBROWSEFORFOLDER on the choice list of the text screen.
#include "lib/os/folder_picker.h"

#include <algorithm>
#include <span>
#include <vector>

#include "lib/ui/input_fields.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/screen.h"

namespace los {

namespace {

// The path line is drawn at kTop+1 and the list from kTop+3 to kBottom-1, inset two columns. This
// leaves a usable width of 58.
constexpr int kTop = 4, kLeft = 10, kBottom = 20, kRight = 69;

// The root a folder lies under: "/" here; on Windows a drive's C:\ or a share's \\server\share\.
std::string rootOf(const std::string& folder) {
  std::size_t end = os::drivePrefixLength(folder);
  if (end < folder.size() && os::isSeparator(folder[end])) ++end;
  return folder.substr(0, end);
}

// Cuts at the last separator. A cut that falls inside the root returns the root, so "/home" gives
// "/" and "/home/ana" gives "/home".
std::string parentOf(const std::string& folder) {
  const std::string root = rootOf(folder);
  std::size_t cut = folder.find_last_of("\\/");
  if (cut == std::string::npos || cut < root.size()) return root;
  return folder.substr(0, cut);
}

std::string joinFolder(const std::string& folder, const std::string& name) { return os::joinPath(folder, name); }

// With no root, or with a root that is a bare file-system root, every folder is inside. Otherwise
// the folder must equal the root or start with it plus a separator, so "/data2" is not inside
// "/data".
bool insideRoot(const std::string& folder, const std::string& root) {
  if (root.empty() || root == rootOf(root)) return true;
  std::string below = root;
  if (!os::isSeparator(below.back())) below += os::separatorOf(root);
  return folder == root || folder.rfind(below, 0) == 0;
}

// An entry counts when the listing marks it as a folder or when the joined path tests as a folder.
// A listing that fails gives no names. The names are sorted for display.
std::vector<std::string> subFolders(const std::string& folder) {
  std::vector<std::string> names;
  auto entries = os::listFolder(folder, false);
  if (!entries) return names;
  for (const os::DirEntry& e : entries.value())
    if (e.isFolder || os::isFolder(joinFolder(folder, e.name))) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The path, cut from the left to fit the window's width.
std::string pathLine(const std::string& folder, std::size_t width) {
  // A 70-character path in a width of 58 keeps its last 55 characters after "...". Padding to the
  // width overwrites a longer path drawn earlier.
  std::string shown = rt::utf8ToCp850(folder);
  if (shown.size() > width) shown = "..." + shown.substr(shown.size() - (width - 3));
  return rt::padRight(shown, width);
}

// Asks the new folder's name and makes it; the new folder's path, or "" when none was made.
std::string makeFolderIn(const std::string& folder) {
  ui::InputWindowRequest request;
  request.title = "Nome da nova pasta";
  request.initial = rt::Value(std::string(40, ' '));
  request.picture = "@S40";
  rt::Value typed = ui::inputWindow(request);
  std::string name = rt::alltrim(typed.textOr(""));
  // Empty names, "." and "..", and names holding a separator are refused without a message.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    return "";
  // The typed name is in code page 850 and is converted to UTF-8 for the file system.
  const std::string path = joinFolder(folder, rt::cp850ToUtf8(name));
  if (!os::createFolder(path).isOk()) {
    ui::alertBox(rt::Value("Não foi possível criar a pasta;"_cp850.str() + name),
                 std::vector<std::string>{"Ok"});
    return "";
  }
  return path;
}

}  // namespace

// A root that is given but is not a folder sets no limit. Browsing then starts in the current
// folder. The window is redrawn on every pass. A pick of 0 from the list ends with "", and the
// screen is restored on both exits.
std::string browseForFolder(std::string_view title, std::string_view rootIn, bool allowNewFolder) {
  RT_FRAME("FILE_SYS", "FBROWSEFORFOLDER");
  scr::Screen& s = scr::screen();
  const std::string saved = s.saveAll();
  std::string root;
  if (!rt::alltrim(rootIn).empty()) {
    root = os::fullPath(os::findCase(rt::alltrim(rootIn)));
    if (!os::isFolder(root)) root.clear();
  }
  std::string folder = root.empty() ? os::currentFolder() : root;
  std::string chosen;

  for (;;) {
    ui::WindowRequest window;
    window.title = std::string(title);
    window.titleStyle = ui::kTitleTopCentre;
    ui::drawWindow(kTop, kLeft, kBottom, kRight, window);
    const std::size_t width = static_cast<std::size_t>(kRight - kLeft - 1);
    s.write(kTop + 1, kLeft + 1, pathLine(folder, width));

    // The item order is use-this-folder, optional new folder, optional "..", then the subfolders.
    // firstFolder maps a pick back to names[index - firstFolder].
    std::vector<std::string> items{std::string(kPickerUseFolder)};
    if (allowNewFolder) items.emplace_back(kPickerNewFolder);
    // There is no going up at a file-system root or at the given root.
    const bool canGoUp = folder != rootOf(folder) && (root.empty() || folder != root);
    if (canGoUp) items.emplace_back("..");
    const std::size_t firstFolder = items.size();
    const std::vector<std::string> names = subFolders(folder);
    // The shown names are converted to code page 850. names keeps the original form for joining.
    for (const std::string& name : names) items.push_back(rt::utf8ToCp850(name));

    scr::ChoiceList list;
    list.top = kTop + 3;
    list.left = kLeft + 2;
    list.bottom = kBottom - 1;
    list.right = kRight - 2;
    list.items = items;
    const int pick = scr::chooseFrom(list).chosen;
    if (pick == 0) break;
    const std::size_t index = static_cast<std::size_t>(pick - 1);
    const std::string& item = items[index];
    if (item == kPickerUseFolder) {
      chosen = folder;
      break;
    }
    if (item == kPickerNewFolder) {
      std::string made = makeFolderIn(folder);
      if (!made.empty()) folder = made;
      continue;
    }
    // Checking the position means only the navigation item goes up. A listed folder literally
    // named ".." would fall through to the join.
    if (item == ".." && index < firstFolder) {
      std::string up = parentOf(folder);
      // A parent outside the given root is ignored, and the same folder is shown again.
      if (insideRoot(up, root)) folder = up;
      continue;
    }
    folder = joinFolder(folder, names[index - firstFolder]);
  }
  s.restoreAll(saved);
  return chosen;
}

namespace {

// The defaults are the title "Indique uma pasta" when none is given as text, no root, and new
// folders allowed.
rt::Value browseRoutine(std::span<rt::Value> args) {
  const rt::Value& title = rt::arg(args, 0);
  return rt::Value(
      browseForFolder(title.isText() ? std::string_view(title.text()) : std::string_view("Indique uma pasta"),
                      rt::arg(args, 1).textOr(""), rt::arg(args, 2).logicalOr(true)));
}

const rt::RoutineRegistration kRoutines{{"FBROWSEFORFOLDER", browseRoutine}};

}  // namespace

}  // namespace los
