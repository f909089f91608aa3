/*
 * Copies or loads a text file in pieces of one mebibyte, with a message line and the screen saved
 * and restored around the work. translateLineEnds rewrites line ends while copying: only a CR LF
 * pair is kept, and every lone CR or LF becomes a blank. textToTable first scans the whole file
 * for its encoding and line facts, then creates a one-field temporary table and hands those facts
 * to a TextLineReader, which yields decoded lines of at most the width. Both functions are
 * registered under the names TXTTRAN and _TXTDBF.
 */
#include "lib/transfer/text_files.h"

#include "lib/files/path_names.h"
#include "lib/files/temp_names.h"
#include "lib/tables/temp_tables.h"
#include "lib/transfer/percent_line.h"
#include "lib/transfer/text_lines.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace transfer {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr int kDefaultWidth = 3900;

void cannotOpen(const std::string& file, const rt::Status& s) {
  ui::alertBox(rt::Value("Não foi possível abrir o arquivo;"_cp850.str() + file + ";dos error " +
                         std::to_string(s.osCode())));
}

}  // namespace

std::string translateLineEnds(const std::string& file) {
  RT_FRAME("HBCFGCRV", "TXTTRAN");
  ui::messageLine("Tratando arquivo..."_cp850.str());
  scr::Screen& screen = scr::screen();
  const std::string saved = screen.saveAll();
  auto in = os::File::open(os::findCase(file), os::Access::Read);
  if (!in) {
    cannotOpen(file, in.status());
    screen.restoreAll(saved);
    return file;
  }
  std::string folder = files::folderPart(file, false);
  // When the whole trimmed argument is only a file name, the folder is emptied so the temporary
  // name is made in the current folder.
  if (files::fileNamePart(file) == rt::alltrim(file)) folder.clear();  // a bare name: the current folder
  const std::string copy = files::tempName("", folder) + ".TXT";
  auto out = os::OutputFile::open(os::hostPath(copy), false);
  if (out) {
    std::string piece(kPieceBytes, '\0'), result;
    std::uint64_t offset = 0;
    // A CR that is the last byte of a piece waits for the next piece's first byte, so a CR LF pair
    // cut by the read still comes out as a pair.
    bool pendingCr = false;
    for (;;) {
      auto got = in->readAt(offset, piece.data(), piece.size());
      // A read failure ends the copy just as the end of the file does, and the copy's name is
      // still returned.
      if (!got || got.value() == 0) break;
      offset += got.value();
      result.clear();
      for (std::size_t i = 0; i < got.value(); ++i) {
        const char c = piece[i];
        if (pendingCr) {
          pendingCr = false;
          if (c == '\n') {
            result += "\r\n";
            continue;
          }
          // A CR followed by any byte other than LF becomes a blank, so "tr\rês" gives "tr ês".
          result += ' ';
        }
        if (c == '\r')
          pendingCr = true;
        else if (c == '\n')
          result += ' ';
        else
          result += c;
      }
      // A write failure stops copying, but the copy made so far is still named as the result.
      if (!out->write(result)) break;
    }
    // A CR as the file's very last byte has no partner left, so it becomes a trailing blank.
    if (pendingCr) out->write(" ");
    out->close();
  }
  screen.restoreAll(saved);
  return copy;
}

std::string textToTable(const std::string& file, std::optional<int> width, bool emptyFirst) {
  RT_FRAME("HBCFGCRV", "_TXTDBF");
  // An absent, zero or negative width falls back to 3900 characters.
  const int w = width && *width > 0 ? *width : kDefaultWidth;
  const std::string path = os::findCase(rt::alltrim(file));
  auto facts = scanTextFile(path);
  // A failed scan is carried as a failed open, so both cases give the same alert and return "".
  auto in = facts ? os::File::open(path, os::Access::Read) : rt::Result<os::File>(facts.status());
  if (!in) {
    cannotOpen(file, in.status());
    return "";
  }
  tables::TempTableRequest request;
  request.fields = rt::list(rt::list("TEXTO", "C", w, 0));
  const std::string alias = tables::createTempTable(request);
  ts::WorkArea* area = ts::store().currentArea();
  if (alias.empty() || area == nullptr) return "";
  scr::Screen& screen = scr::screen();
  const std::string bottom = screen.saveRegion(screen.maxRow(), 0, screen.maxRow(), screen.maxCol());
  if (emptyFirst) area->appendBlank();
  TextLineReader reader(std::move(in.value()), facts.value(), static_cast<std::size_t>(w));
  PercentLine percent("Lendo ", 0);
  std::string line;
  while (reader.next(line)) {
    percent.show(reader.bytesRead(), facts->bytes);
    // If a record cannot be appended, reading stops and the alias still comes back with the lines
    // loaded so far.
    if (!area->appendBlank()) break;
    area->putRawField(1, line);
  }
  area->goTop();
  screen.restoreRegion(screen.maxRow(), 0, screen.maxRow(), screen.maxCol(), bottom);
  return alias;
}

namespace {

rt::Value txtDbfRoutine(std::span<rt::Value> args) {
  std::optional<int> width;
  // A width argument that is not a number leaves the default in place.
  if (rt::arg(args, 1).isNumber()) width = static_cast<int>(rt::arg(args, 1).asInt());
  const bool emptyFirst = rt::arg(args, 2).isLogical() && rt::arg(args, 2).logical();
  return rt::Value(textToTable(rt::arg(args, 0).textOr(""), width, emptyFirst));
}

const rt::RoutineRegistration kRegistration{
    {"TXTTRAN",
     [](std::span<rt::Value> a) { return rt::Value(translateLineEnds(rt::arg(a, 0).textOr(""))); }},
    {"_TXTDBF", txtDbfRoutine},
};

}  // namespace

}  // namespace transfer
