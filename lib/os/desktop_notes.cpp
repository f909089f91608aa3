// DESKTOPLOG, SHOWDESKTOP and TAMMAXDBT.
#include "lib/os/desktop_notes.h"

#include <span>
#include <vector>

#include "lib/config/program_run.h"
#include "lib/config/settings_file.h"
#include "lib/files/maintenance_log.h"
#include "lib/files/path_names.h"
#include "lib/text/value_text.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace los {

namespace {

constexpr int kNoteReadWidth = 200;
constexpr int kNoteShowWidth = 100;
constexpr int kMemoTab = 4;

std::string noteFileName(std::string_view baseName) {
  std::string base = rt::alltrim(baseName);
  if (base.empty()) base = cfg::applicationName();
  return base + ".DSK";
}

// EMPTY() of a text: nothing but blanks, tabs, CR and LF.
bool blankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::optional<std::string> readNotes(const std::string& file) {
  const std::string host = os::findCase(file);
  if (!os::isRegularFile(host)) return std::nullopt;
  std::string text;
  if (!cfg::fmemoRead(host, text)) return std::nullopt;
  return text;
}

}  // namespace

std::string removeNoteKey(std::string_view text, std::string_view key) {
  std::string kept;
  for (const std::string& line : rt::memoLines(text, kNoteReadWidth, kMemoTab, false)) {
    std::string_view lineKey = std::string_view(line).substr(0, line.find('='));
    // The line's key begins with the key (= with exact off: the right side bounds it).
    if (rt::compareText(lineKey, key, false) == 0) continue;
    kept += rt::alltrim(line) + rt::kCrLf;
  }
  return kept;
}

std::string desktopLog(std::string_view keyIn, const std::optional<std::string>& value, bool keepEarlier,
                       std::string_view baseName) {
  RT_FRAME("DUZAZERO", "DESKTOPLOG");
  const std::string file = noteFileName(baseName);
  const std::string key = rt::upper(keyIn);
  std::string text;
  if (auto existing = readNotes(file)) text = keepEarlier ? *existing : removeNoteKey(*existing, key);
  if (value)
    text += key + "=" + rt::alltrim(*value) + rt::kCrLf;
  else
    text = removeNoteKey(text, key);

  if (blankText(text)) {
    const std::string host = os::findCase(file);
    if (os::exists(host)) (void)os::remove(host);
    return text;
  }
  cfg::memoWrite(os::findCase(file), text);
  return text;
}

void showDesktop() {
  RT_FRAME("DUZAZERO", "SHOWDESKTOP");
  auto text = readNotes(noteFileName(""));
  if (!text) return;
  scr::Screen& s = scr::screen();
  const std::vector<std::string> lines = rt::memoLines(*text, kNoteShowWidth, kMemoTab, false);
  int row = s.maxRow() - 2;
  for (auto line = lines.rbegin(); line != lines.rend() && row >= 0; ++line) {
    std::size_t first = line->find('=');
    if (first == std::string::npos) continue;
    std::size_t second = line->find('=', first + 1);
    std::string field =
        line->substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (blankText(field)) continue;
    s.write(row, 0, rt::padRight(" " + field, static_cast<std::size_t>(s.maxCol())));
    --row;
  }
}

void watchMemoSize(std::string_view tablePathIn, const std::optional<std::string>& note) {
  RT_FRAME("DUZAZERO", "TAMMAXDBT");
  const std::string tablePath(tablePathIn);
  const std::string memo = os::findCase(rt::alltrim(tablePath) + ".DBT");
  if (!os::isRegularFile(memo)) return;
  auto size = os::fileSize(memo);
  if (!size) return;
  if (size.value() <= kMemoSizeLimit) {
    desktopLog(tablePath);
    return;
  }
  // The log lies beside the table (in the current folder for a bare name).
  std::size_t sep = tablePath.find_last_of("\\/");
  const std::string log =
      sep == std::string::npos ? "TAMDBT.LOG" : tablePath.substr(0, sep + 1) + "TAMDBT.LOG";
  const std::string entry =
      "Arquivo       : " + rt::alltrim(tablePath) + ".DBT" + rt::kCrLf +
      "Tamanho       : " + text::numberToTrimmedText(rt::Number::whole(static_cast<double>(size.value()))) +
      rt::kCrLf + "Usuario foi alertado com uma mensagem na tela principal";
  files::writeLog(log, rt::Value(entry));
  desktopLog(tablePath, note, false);
}

namespace {

std::optional<std::string> optionalText(const rt::Value& v) {
  if (v.isNil()) return std::nullopt;
  return v.isText() ? v.text() : text::valueToText(v);
}

rt::Value desktopLogRoutine(std::span<rt::Value> args) {
  return rt::Value(desktopLog(rt::arg(args, 0).textOr(""), optionalText(rt::arg(args, 1)),
                              rt::arg(args, 2).logicalOr(true), rt::arg(args, 3).textOr("")));
}

const rt::RoutineRegistration kRoutines{
    {"DESKTOPLOG", desktopLogRoutine},
    {"SHOWDESKTOP",
     [](std::span<rt::Value>) {
       showDesktop();
       return rt::Value();
     }},
    {"TAMMAXDBT",
     [](std::span<rt::Value> a) {
       watchMemoSize(rt::arg(a, 0).textOr(""), optionalText(rt::arg(a, 3)));
       return rt::Value();
     }},
};

}  // namespace

}  // namespace los
