// The XDG user folders and base directories, read from the environment and user-dirs.dirs.
#include "platform/os/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/os/system_info.h"

namespace os {

namespace {

// An XDG base-directory variable counts only when it holds an absolute path.
std::optional<std::string> absoluteVariable(const char* name) {
  auto value = environment(name);
  if (value && !value->empty() && value->front() == '/') return value;
  return std::nullopt;
}

std::string underHome(std::string_view rest) {
  std::string home = homeFolder();
  return home.empty() ? std::string() : home + "/" + std::string(rest);
}

// The value of one user-dirs.dirs line: "$HOME/x" or "/abs", quoted, "\" escaping.
std::optional<std::string> parseFolderValue(std::string_view raw) {
  std::size_t first = raw.find('"');
  if (first == std::string_view::npos) return std::nullopt;
  std::string value;
  bool closed = false;
  for (std::size_t i = first + 1; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\\' && i + 1 < raw.size()) {
      value += raw[++i];
    } else if (c == '"') {
      closed = true;
      break;
    } else {
      value += c;
    }
  }
  if (!closed) return std::nullopt;
  if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
    std::string home = homeFolder();
    if (home.empty()) return std::nullopt;
    value = home + value.substr(5);
  }
  if (value.empty() || value.front() != '/') return std::nullopt;  // the file allows no other form
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

}  // namespace

std::string homeFolder() {
  if (auto home = environment("HOME"); home && !home->empty()) return *home;
  struct passwd pw;
  struct passwd* found = nullptr;
  char scratch[4096];
  if (::getpwuid_r(::geteuid(), &pw, scratch, sizeof scratch, &found) == 0 && found != nullptr &&
      found->pw_dir)
    return std::string(found->pw_dir);
  return {};
}

std::string dataHome() {
  if (auto v = absoluteVariable("XDG_DATA_HOME")) return *v;
  return underHome(".local/share");
}

std::string configHome() {
  if (auto v = absoluteVariable("XDG_CONFIG_HOME")) return *v;
  return underHome(".config");
}

std::optional<std::string> userFolder(std::string_view xdgKey) {
  const std::string variable = "XDG_" + std::string(xdgKey) + "_DIR";
  const std::string file = configHome() + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  std::optional<std::string> found;
  while (in && std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    if (line.compare(start, variable.size(), variable) != 0) continue;
    std::size_t eq = line.find_first_not_of(" \t", start + variable.size());
    if (eq == std::string::npos || line[eq] != '=') continue;
    if (auto value = parseFolderValue(std::string_view(line).substr(eq + 1)))
      found = value;  // the last line wins
  }
  if (found) return found;
  if (auto v = absoluteVariable(variable.c_str())) return v;
  if (xdgKey == "DESKTOP") {
    std::string desktop = underHome("Desktop");
    if (!desktop.empty()) return desktop;
  }
  return std::nullopt;
}

namespace {

std::string joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return "";
  return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

std::string xdg(const char* key) { return userFolder(key).value_or(""); }

}  // namespace

std::string shellFolder(std::string_view name) {
  if (name == "DESKTOP" || name == "ALLUSERSDESKTOP") return xdg("DESKTOP");
  if (name == "MYDOCUMENTS") return xdg("DOCUMENTS");
  if (name == "MYMUSIC") return xdg("MUSIC");
  if (name == "MYPICTURES") return xdg("PICTURES");
  if (name == "MYVIDEOS") return xdg("VIDEOS");
  if (name == "TEMPLATES") return xdg("TEMPLATES");
  if (name == "STARTMENU" || name == "PROGRAMS") return joined(dataHome(), "applications");
  if (name == "ALLUSERSSTARTMENU" || name == "ALLUSERSPROGRAMS") return "/usr/share/applications";
  if (name == "STARTUP") return joined(configHome(), "autostart");
  if (name == "ALLUSERSSTARTUP") return "/etc/xdg/autostart";
  if (name == "FONTS") return joined(dataHome(), "fonts");
  return "";
}

}  // namespace os
