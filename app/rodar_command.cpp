/*
 * Runs the library console. It takes expressions from `-e` arguments and from each non-blank line
 * of an optional file, evaluates them in order, and prints each value in its shown form. `Output`
 * holds lines back while the terminal screen is up, and `finish` writes them once the screen is
 * closed. With `--tela`, the screen's rows are written after the values, right-trimmed and in
 * UTF-8.
 */
#include "app/rodar_command.h"

#include "platform/expr/expr.h"
#include "platform/os/console_io.h"
#include "platform/os/files.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/number.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace app {

namespace {

// A value as ? shows it: texts as they are, numbers and dates in their default text,
// logicals .T./.F.; nothing for NIL.
std::optional<std::string> shownValue(const rt::Value& v) {
  if (v.isNil()) return std::nullopt;
  if (v.isText()) return v.text();
  if (v.isNumber()) return rt::defaultNumberText(v.num());
  if (v.isDate()) return rt::dateToText(v.date());
  if (v.isLogical()) return std::string(v.logical() ? ".T." : ".F.");
  // Any other type is shown as its type letter alone.
  return std::string(1, v.typeLetter());
}

// Everything meant for standard output. While the terminal screen is up, the lines wait
// until it is closed, so they do not land inside the drawing.
class Output {
 public:
  void line(const std::string& cp850) {
    std::string text = rt::cp850ToUtf8(cp850) + "\n";
    if (onTerminalScreen()) pending_ += text;
    else os::writeStdout(text);
  }
  void finish() {
    // The screen is closed only when lines are waiting; with nothing pending it is left as it is.
    if (!pending_.empty()) {
      scr::screen().close();
      os::writeStdout(pending_);
      pending_.clear();
    }
  }

 private:
  static bool onTerminalScreen() { return scr::screenStarted() && os::stdinIsTerminal() && os::stdoutIsTerminal(); }
  std::string pending_;
};

std::optional<std::string> readWholeFile(const std::string& path) {
  auto f = os::File::open(path, os::Access::Read);
  if (!f) return std::nullopt;
  std::string data;
  char buf[65536];
  // Reads 64 KiB blocks at increasing offsets until a read returns 0 bytes; any failed read makes
  // the whole result empty.
  for (std::uint64_t at = 0;;) {
    auto n = f.value().readAt(at, buf, sizeof buf);
    if (!n) return std::nullopt;
    if (n.value() == 0) break;
    data.append(buf, n.value());
    at += n.value();
  }
  return data;
}

void usage() {
  os::writeStderr("Uso: rodar [--tela] [-e EXPRESSAO]... [ARQUIVO]\n");
}

}  // namespace

void rodarMain(const std::vector<std::string>& args) {
  RT_FRAME("RODAR", "RODAR");
  bool screenDump = false;
  std::vector<std::string> expressions;
  std::string file;
  // `-e` takes the next argument as an expression, converted from UTF-8 to CP850. The first other
  // argument is the file. A second file, or a trailing `-e` with nothing after it, prints the
  // usage and quits with 1.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tela") {
      screenDump = true;
    } else if (args[i] == "-e" && i + 1 < args.size()) {
      expressions.push_back(rt::utf8ToCp850(args[++i]));
    } else if (file.empty() && args[i] != "-e") {
      file = args[i];
    } else {
      usage();
      rt::quit(1);
    }
  }
  if (expressions.empty() && file.empty()) {
    usage();
    rt::quit(1);
  }
  if (!file.empty()) {
    auto text = readWholeFile(file);
    if (!text) {
      os::writeStderr("rodar: nao foi possivel ler " + file + "\n");
      rt::quit(1);
    }
    std::size_t start = 0;
    // `<=` lets a text that ends in a newline give a last empty line, which is skipped as blank;
    // "A\r\nB" gives "A" and "B".
    while (start <= text->size()) {
      std::size_t end = text->find('\n', start);
      std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!rt::alltrim(line).empty()) expressions.push_back(rt::utf8ToCp850(line));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  Output out;
  for (const auto& e : expressions)
    if (auto shown = shownValue(expr::evaluate(e))) out.line(*shown);
  if (screenDump) {
    scr::Screen& s = scr::screen();
    std::string rows;
    for (int r = 0; r <= s.maxRow(); ++r) rows += rt::cp850ToUtf8(rt::rtrim(s.rowText(r))) + "\n";
    // The rows are read before `finish` closes the screen, and the values are flushed before the
    // rows so they come first; the closing `finish` then has nothing left to write.
    out.finish();
    os::writeStdout(rows);
  }
  out.finish();
}

}  // namespace app
