// Argument texts as Windows programs split and join them, the same on every host: the system's
// parameter texts are written for Windows.
#include "platform/os/process.h"

namespace os {

ArgumentList splitParameters(std::string_view text) {
  ArgumentList out;
  std::string current;
  bool inArgument = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      current += '"';
      inArgument = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) out.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) out.push_back(std::move(current));
  return out;
}

std::string windowsCommandLine(const ArgumentList& argv) {
  // The rules the C runtime and CommandLineToArgvW read a command line by: an argument with a
  // blank, a tab or a quote (or an empty one) is put in quotes; inside, a quote is written \",
  // and backslashes are doubled only where a quote follows them (theirs or the closing one).
  std::string line;
  for (const std::string& arg : argv) {
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') backslashes = backslashes * 2 + 1;
      line.append(backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace os
