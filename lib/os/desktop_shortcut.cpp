// CRIAATALHO (with its dialog) and SHORTCUT.
#include "lib/os/desktop_shortcut.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <span>

#include "lib/config/program_run.h"
#include "lib/config/settings_file.h"
#include "lib/os/special_folders.h"
#include "lib/files/folders.h"
#include "lib/files/path_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/launcher_trust.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/shell_link.h"
#include "platform/os/user_folders.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/form.h"
#include "platform/screen/colour_kept.h"
#include "platform/screen/screen.h"

namespace los {

namespace {

// The dialog's frame and its fields.
constexpr int kFrameTop = 9, kFrameLeft = 9, kFrameBottom = 15, kFrameRight = 64;
constexpr int kLabelCol = 10;
constexpr int kShownWidth = 40;
constexpr std::size_t kPathWidth = 200;  // what may be typed (the field scrolls in 40 columns)
constexpr std::size_t kNameWidth = 80;
constexpr int kKnownProgramRows = 9;
// The remembered description, per user, as GETMEMO/PUTMEMO key it: routine + variable.
constexpr std::string_view kDescriptionKey = "CRIAATALHOCDESCRICAO";

// A desktop-entry string value: backslash, newline, tab and CR escaped.
std::string escapeValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One Exec argument: "%" doubled (field codes), quoted with ", `, $ and \ escaped inside, then
// escaped as a string value.
std::string execArgument(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return escapeValue(quoted);
}

std::string fileUrl(std::string_view path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// A shortcut name as a file name without its extension: no folder separators, no control
// characters; for a shell link none of the characters Windows refuses in a name either.
std::string shortcutFileName(std::string_view name, bool shellLink) {
  std::string out;
  for (unsigned char c : name) {
    const bool refused = c == '/' || c == '\\' || c < 0x20 || (shellLink && std::strchr(":*?\"<>|", c) != nullptr);
    out += refused ? '_' : static_cast<char>(c);
  }
  if (out.empty() || out == "." || out == "..") out = "atalho";
  return out;
}

// The base name of a target as the dialog takes it: between the last separator and the
// first "." after it.
std::string targetBaseName(std::string_view target) {
  std::string_view name = target.substr(os::fileNameStart(target));
  return std::string(name.substr(0, name.find('.')));
}

// The dialog's values, edited by the form by name.
class ShortcutFields : public scr::FormVariables {
 public:
  rt::Value get(std::string_view name) const override {
    const std::string n = rt::upper(name);
    if (n == "CARQUIVO") return rt::Value(target);
    if (n == "CNOME") return rt::Value(shortcut);
    if (n == "CDIRETORIO") return rt::Value(folder);
    if (n == "CDESCRICAO") return rt::Value(description);
    if (n == "CMENURAPIDO") return rt::Value(quickLaunch);
    return {};
  }
  void set(std::string_view name, rt::Value value) override {
    const std::string n = rt::upper(name);
    std::string text = value.textOr("");
    if (n == "CARQUIVO") target = text;
    if (n == "CNOME") shortcut = text;
    if (n == "CDIRETORIO") folder = text;
    if (n == "CDESCRICAO") description = text;
    if (n == "CMENURAPIDO") quickLaunch = text;
  }
  std::string target, shortcut, folder, description, quickLaunch;
};

// Asks the values; false after Esc.
bool askShortcut(ShortcutRequest& request) {
  scr::Screen& s = scr::screen();
  s.clear(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight);
  s.box(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3",
        s.standardAttr());

  ShortcutFields v;
  v.target = rt::padRight(cfg::executablePath(), kPathWidth);
  v.shortcut = std::string(kNameWidth, ' ');
  v.folder = std::string(kPathWidth, ' ');
  v.description = std::string(kNameWidth, ' ');
  v.quickLaunch = "N";
  std::string lastAutomaticName;

  // Paths keep their letter case where the file system tells cases apart.
  const std::string pathPicture =
      std::string(os::kCaseSensitiveNames ? "@K" : "@!K") + "S" + std::to_string(kShownWidth);
  const std::string folderPicture =
      std::string(os::kCaseSensitiveNames ? "@" : "@!") + "S" + std::to_string(kShownWidth);
  const std::string textPicture = "@S" + std::to_string(kShownWidth);
  struct Row {
    int row;
    const char* label;
    const char* variable;
    std::string picture;
  };
  const Row rows[] = {
      {10, "Arquivo    :", "CARQUIVO", pathPicture},     {11, "Nome       :", "CNOME", textPicture},
      {12, "Diretorio  :", "CDIRETORIO", folderPicture}, {13, "Descriçao  :", "CDESCRICAO", textPicture},
      {14, "Menu Rápido:", "CMENURAPIDO", "@!"},
  };
  scr::Form form(v);
  for (const Row& r : rows) {
    const std::string cp850Label = rt::utf8ToCp850(r.label);
    s.write(r.row, kLabelCol, cp850Label);
    form.add(r.row, kLabelCol + static_cast<int>(cp850Label.size()) + 1, r.variable, r.picture);
  }
  std::deque<scr::Field>& fields = form.fields();
  fields[0].valid = scr::FieldCheck([&](scr::Form&, scr::Field&) {
    const std::string path = rt::alltrim(v.target);
    return !path.empty() && os::isRegularFile(os::findCase(path));
  });
  fields[1].when = scr::FieldCheck([&](scr::Form& f, scr::Field&) {
    // Named after the target, unless the user has typed a name of his own.
    const std::string current = rt::alltrim(v.shortcut);
    if (current.empty() || current == lastAutomaticName) {
      lastAutomaticName = "Atalho para " + targetBaseName(rt::alltrim(v.target));
      v.shortcut = rt::padRight(lastAutomaticName, kNameWidth);
      f.updateBuffer();
    }
    return true;
  });
  fields[3].when = scr::FieldCheck([&](scr::Form& f, scr::Field&) {
    if (auto remembered = cfg::readSetting(std::string(kDescriptionKey), true, cfg::kPutMemoDefaultFile)) {
      v.description = rt::padRight(*remembered, kNameWidth);
      f.updateBuffer();
    }
    return true;
  });
  fields[3].valid = scr::FieldCheck([&](scr::Form&, scr::Field&) {
    cfg::putMemo(std::string(kDescriptionKey), true, rt::rtrim(v.description));
    return true;
  });
  const scr::ReadResult result = form.read();
  if (result.escaped) return false;
  request.target = rt::rtrim(v.target);
  request.name = rt::rtrim(v.shortcut);
  request.workingFolder = rt::rtrim(v.folder);
  request.description = rt::rtrim(v.description);
  request.quickLaunch = rt::rtrim(v.quickLaunch) == "Y";
  return true;
}

}  // namespace

std::string desktopEntryText(const ShortcutRequest& r, bool targetIsProgram) {
  const char* nl = "\n";
  std::string text = "[Desktop Entry]\n";
  text += std::string("Type=") + (targetIsProgram ? "Application" : "Link") + nl;
  text += std::string("Version=1.0") + nl;
  text += "Name=" + escapeValue(rt::cp850ToUtf8(r.name)) + nl;
  // A comment that only repeats the name is left out, as the format asks.
  if (!r.description.empty() && r.description != r.name)
    text += "Comment=" + escapeValue(rt::cp850ToUtf8(r.description)) + nl;
  if (targetIsProgram) {
    text += "Exec=" + execArgument(r.target) + nl;
    if (!r.workingFolder.empty()) text += "Path=" + escapeValue(r.workingFolder) + nl;
  } else {
    text += "URL=" + fileUrl(r.target) + nl;
  }
  if (!r.icon.empty()) text += "Icon=" + escapeValue(r.icon) + nl;
  if (targetIsProgram) text += std::string("Terminal=true") + nl;
  return text;
}

std::string createShortcut(ShortcutRequest request) {
  RT_FRAME("HBATALHO", "CRIAATALHO");
  scr::ColourKept colour;
  const std::string desktop = specialFolder("Desktop");
  if (rt::alltrim(request.target).empty() && !askShortcut(request)) return "";

  const rt::Value box = ui::messageBoxRoutine(rt::Value("Criando atalho..."));
  const std::string target = os::findCase(files::trueName(rt::alltrim(request.target)));
  ShortcutRequest entry = request;
  entry.target = target;
  entry.name = rt::alltrim(request.name);
  if (entry.name.empty()) entry.name = targetBaseName(target);
  entry.description = rt::alltrim(request.description);
  entry.workingFolder = rt::alltrim(request.workingFolder);
  if (entry.workingFolder.empty()) entry.workingFolder = files::folderPart(target, false);
  entry.icon =
      rt::alltrim(request.icon).empty() ? "" : os::findCase(files::trueName(rt::alltrim(request.icon)));

  std::string launcher;
  if (!desktop.empty() && os::desktopUsesShellLinks()) {
    // Windows: a shell link on the desktop, and another in the Quick Launch folder when asked.
    const os::ShellLink link{entry.target, entry.workingFolder, rt::cp850ToUtf8(entry.description), entry.icon};
    const std::string fileName = shortcutFileName(rt::cp850ToUtf8(entry.name), true);
    if (!os::isFolder(desktop)) (void)os::createFolder(desktop);
    if (auto written = os::writeShellLink(desktop, fileName, link)) launcher = *written;
    const std::string quickLaunch = os::shellFolder("QUICKLAUNCH");
    if (request.quickLaunch && !quickLaunch.empty() && files::createFolder(quickLaunch))
      (void)os::writeShellLink(quickLaunch, fileName, link);
  } else if (!desktop.empty()) {
    if (!os::isFolder(desktop)) (void)os::createFolder(desktop);
    launcher = files::joinPath(desktop, shortcutFileName(rt::cp850ToUtf8(entry.name), false) + ".desktop");
    if (cfg::memoWrite(launcher, desktopEntryText(entry, os::isExecutableFile(target))))
      (void)os::markLauncherTrusted(launcher);
    else
      launcher.clear();
  }
  // On Linux, no second shortcut for the Quick Launch answer. That bar was a folder of shortcuts under
  // the user's Windows profile; a Linux desktop has no such folder: each panel or dock keeps
  // its favourites in its own settings (GNOME in dconf, KDE in its applet's configuration), and
  // writing there would change another program's settings behind its back. The launcher on the
  // desktop is what the user gets; from there the desktop's own menu can pin it.
  ui::messageBoxRoutine(box);
  return launcher;
}

std::vector<KnownProgram> knownPrograms() {
  std::vector<KnownProgram> rows;
  const std::string settings = cfg::settingsFileName();
  for (int n = 1; n <= kKnownProgramRows; ++n) {
    auto row = cfg::readSetting("ATALHO" + std::to_string(n), false, settings);
    if (!row || rt::alltrim(*row).empty()) continue;
    KnownProgram p;
    std::string_view rest = *row;
    auto next = [&] {
      std::size_t semi = rest.find(';');
      std::string part = rt::alltrim(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      return part;
    };
    p.program = next();
    p.title = next();
    p.icon = next();
    if (!p.program.empty()) rows.push_back(std::move(p));
  }
  return rows;
}

std::string shortcutForProgram(std::string_view programPath) {
  RT_FRAME("HBATALHO", "SHORTCUT");
  std::string title = files::fileNamePart(programPath, false);
  std::string icon;
  const std::string upperPath = rt::upper(programPath);
  for (const KnownProgram& p : knownPrograms()) {
    if (upperPath.find(rt::upper(p.program)) == std::string::npos) continue;
    title = p.title;  // a later matching row wins
    icon = p.icon;
  }
  ShortcutRequest request;
  request.target = std::string(programPath);
  request.name = title;
  request.description = title;
  request.icon = icon;
  return createShortcut(request);
}

namespace {

rt::Value createShortcutRoutine(std::span<rt::Value> args) {
  ShortcutRequest r;
  r.target = rt::arg(args, 0).textOr("");
  r.name = rt::arg(args, 1).textOr("");
  r.workingFolder = rt::arg(args, 2).textOr("");
  r.description = rt::arg(args, 3).textOr("");
  r.icon = rt::arg(args, 4).textOr("");
  r.quickLaunch = rt::arg(args, 5).logicalOr(false);
  createShortcut(r);
  return {};
}

const rt::RoutineRegistration kRoutines{
    {"CRIAATALHO", createShortcutRoutine},
    {"SHORTCUT",
     [](std::span<rt::Value> a) {
       shortcutForProgram(rt::arg(a, 0).textOr(""));
       return rt::Value();
     }},
};

}  // namespace

}  // namespace los
