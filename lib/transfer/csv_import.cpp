#include "lib/transfer/csv_import.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "lib/files/temp_names.h"
#include "lib/transfer/csv_columns.h"
#include "lib/transfer/csv_lines.h"
#include "lib/transfer/csv_records.h"
#include "lib/transfer/csv_values.h"
#include "lib/transfer/percent_line.h"
#include "lib/transfer/piece_workers.h"
#include "lib/transfer/text_lines.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace transfer {

namespace {

constexpr int kDefaultWidth = 3900;
constexpr std::size_t kMaxFields = 2046;
constexpr std::size_t kMaxRecordLength = 65535;
constexpr int kEmptyColumnWidth = 10;
constexpr std::size_t kMaxNameLength = 10;
// The code-page mark of header byte 29 for code page 850: readers that go by it decode the
// imported texts right.
constexpr std::uint8_t kCodePage850Mark = 0x02;

// Bytes the header loses before it is split: "." and "%", control bytes a spreadsheet leaves
// in its titles, and the no-break blank (code page 850 FF, Windows-1252 A0).
bool droppedFromHeader(unsigned char c) {
  switch (c) {
    case '.':
    case '%':
    case 0x0C:
    case 0x0D:
    case 0x0A:
    case 0x01:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0xFF:
      return true;
    default:
      return false;
  }
}

// A name a DBF field can carry: a letter, then letters, digits and "_".
bool validFieldName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (!(name[0] >= 'A' && name[0] <= 'Z')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Parts of a text split at ";": each part that a ";" ends, and what follows the last ";" when
// it is not empty.
std::vector<std::string> splitAtSemicolons(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(';', start)) != std::string_view::npos; start = at + 1)
    parts.emplace_back(text.substr(start, at - start));
  if (start < text.size()) parts.emplace_back(text.substr(start));
  return parts;
}

// Whether bytes of the encoding change when decoded into code page 850.
bool decodes(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Windows1252;
}

void alert(const std::string& message) { ui::alertBox(rt::Value(message)); }

std::string displayName(std::string_view file) { return std::string(file); }

std::string osErrorText(const rt::Status& s) { return std::to_string(s.osCode()); }

}  // namespace

std::vector<std::string> csvHeaderNames(std::string_view headerLine, std::string* clash) {
  std::string line;
  for (char c : rt::alltrim(headerLine))
    if (!droppedFromHeader(static_cast<unsigned char>(c))) line += c;
  line = convertDecoded(line, 1);
  if (!line.empty() && line.back() == ';') line.pop_back();
  std::vector<std::string> names;
  for (std::string part : splitAtSemicolons(line)) {
    std::erase_if(part, [](char c) { return c == '"' || c == '/'; });
    std::string name = rt::upper(rt::alltrim(part));
    if (name.find(' ') != std::string::npos || !validFieldName(name))
      name = "CAMPO" + std::to_string(names.size());
    names.push_back(std::move(name));
  }
  if (clash != nullptr) {
    clash->clear();
    for (std::size_t i = 0; i < names.size() && clash->empty(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (names[j] == names[i]) {
          *clash = names[i];
          break;
        }
  }
  return names;
}

std::vector<std::string> csvHeaderTexts(std::string_view headerLine) {
  std::string line(headerLine);
  std::erase(line, '"');
  std::vector<std::string> texts;
  for (const std::string& part : splitAtSemicolons(line)) {
    std::string t = rt::alltrim(part);
    if (!part.empty()) texts.push_back(t);
  }
  return texts;
}

std::string csvValue(std::string_view field, int accentMode) {
  if (field.size() >= 2 && (field.front() == '"' || field.front() == '\'') && field.back() == field.front())
    field = field.substr(1, field.size() - 2);
  return convertDecoded(field, accentMode);
}

std::string importCsv(const CsvImportRequest& request) {
  RT_FRAME("HBCFGCRV", "_CSVDBF");
  scr::Screen& screen = scr::screen();
  const std::string savedScreen = screen.saveAll();
  struct Restore {
    scr::Screen& s;
    const std::string& saved;
    ~Restore() { s.restoreAll(saved); }
  } restore{screen, savedScreen};

  std::size_t width = kDefaultWidth;
  if (request.width && *request.width > 0)
    width = static_cast<std::size_t>(*request.width);
  else if (auto w = rt::variables().getIf("_CSVWIDTH", 'N'); w && w->asInt() > 0)
    width = static_cast<std::size_t>(w->asInt());

  const std::string given = rt::alltrim(request.file);
  const std::string path = os::findCase(given);

  ui::messageLine("Tratando arquivo..."_cp850.str());
  // The columns are sized while the file is learnt, on its bytes as they are; that sizing
  // stands when the decoding turns out to change no byte that the sizing looks at and no
  // length (below), else a pass of its own sizes the decoded lines.
  std::unique_ptr<ColumnSizer> early;
  LinePieceListener listener;
  listener.start = [&](bool first) -> std::unique_ptr<PieceHearer> {
    auto sizer = std::make_unique<ColumnSizer>(request.noHeader, request.accentMode, first);
    sizer->setWidth(width);
    return sizer;
  };
  listener.merge = [&](PieceHearer& heard) {
    auto& sizer = static_cast<ColumnSizer&>(heard);
    if (early)
      early->merge(sizer);
    else
      early = std::make_unique<ColumnSizer>(std::move(sizer));
  };
  auto scanned = scanTextFile(path, {}, &listener);
  if (!scanned) {
    alert("Não foi possível abrir o arquivo;"_cp850.str() + given + ";dos error " +
          osErrorText(scanned.status()));
    return "";
  }
  const TextFileFacts facts = scanned.value();
  if (facts.binary) {
    alert("O arquivo "_cp850.str() + displayName(given) + ";não é um arquivo de texto (CSV)."_cp850.str());
    return "";
  }
  if (!facts.anyNonBlank) {
    alert("O arquivo "_cp850.str() + displayName(given) + ";não tem dados para importar."_cp850.str());
    return "";
  }
  if (facts.longestLine > kMaxLineBytes) {
    alert("A linha "_cp850.str() + std::to_string(facts.longestLineNumber) + " do arquivo "_cp850.str() +
          displayName(given) + ";tem mais de "_cp850.str() + std::to_string(kMaxLineBytes) +
          " caracteres: não é um arquivo CSV."_cp850.str());
    return "";
  }

  PercentLine percent("Convertendo "_cp850.str(), 1);
  const std::uint64_t total = facts.bytes * 2;

  // The decoding of code page 850 and ASCII changes nothing; Windows-1252 without a byte of
  // 80..9F turns each high byte into one high byte (or "?"), so the blanks, quotes and ";"
  // that the sizing looks at, and every length, are those of the bytes read. The modes that
  // convert accents through a byte table leave lengths as they are.
  const int decodedMode = modeForDecodedText(request.accentMode);
  const bool byteForByte = facts.encoding == TextEncoding::Ascii || facts.encoding == TextEncoding::Cp850 ||
                           (facts.encoding == TextEncoding::Windows1252 && !facts.c1Bytes);
  const bool lengthsKept = keepsLengths(request.accentMode);
  Survey survey;
  rt::Status status;
  if (listener.complete && linesArePhysical(facts) && byteForByte &&
      (lengthsKept || facts.encoding != TextEncoding::Windows1252)) {
    if (early) survey = std::move(early->survey());
    if (survey.headerFound) {  // the header is the only text kept
      std::string decoded;
      Cp850Decoder(facts.encoding).decode(survey.headerLine, decoded);
      survey.headerLine = std::move(decoded);
    }
    percent.show(facts.bytes, total);
  } else {
    // Sizing pass: the header, the separators counted without one, and the column widths.
    std::unique_ptr<ColumnSizer> sizer;
    auto start = [&](bool first) { return std::make_unique<ColumnSizer>(request.noHeader, request.accentMode, first); };
    auto merge = [&](ColumnSizer& piece, std::string_view, const ByteMarks*) {
      if (sizer)
        sizer->merge(piece);
      else
        sizer = std::make_unique<ColumnSizer>(std::move(piece));
      return true;
    };
    if (!readCsvLines<ColumnSizer>(
            path, facts, decodes(facts.encoding), width, start, [](ColumnSizer&) {}, merge,
            [&](std::uint64_t done) { percent.show(done, total); }, status)) {
      alert("Não foi possível ler o arquivo;"_cp850.str() + given + ";dos error " + osErrorText(status));
      return "";
    }
    if (sizer) survey = std::move(sizer->survey());
  }

  const std::string header =
      request.noHeader ? std::string(survey.separatorsAfterFirst + 2, ';') : survey.headerLine;
  if (auto list = rt::variables().getIf("_CabecCSV", 'A')) {
    rt::Array& texts = list->arr();
    texts.clear();
    for (const std::string& t : csvHeaderTexts(header)) texts.emplace_back(t);
  }
  std::string clash;
  const std::vector<std::string> names = csvHeaderNames(header, &clash);
  if (names.size() > kMaxFields) {
    alert("O arquivo "_cp850.str() + displayName(given) + " tem "_cp850.str() + std::to_string(names.size()) +
          " colunas;e uma tabela comporta no máximo "_cp850.str() + std::to_string(kMaxFields) +
          "."_cp850.str());
    return "";
  }
  if (!clash.empty()) {
    alert("O cabeçalho do arquivo "_cp850.str() + displayName(given) +
          ";repete o nome de campo "_cp850.str() + clash +
          ".;Dê um nome diferente a cada coluna."_cp850.str());
    return "";
  }
  if (names.empty()) {
    alert("O arquivo "_cp850.str() + displayName(given) + ";não tem dados para importar."_cp850.str());
    return "";
  }
  ts::TableStructure structure;
  std::size_t recordLength = 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t w = i < survey.widths.size() ? survey.widths[i] : 0;
    if (w == 0) w = kEmptyColumnWidth;
    structure.push_back({names[i], 'C', static_cast<int>(w), 0});
    recordLength += w;
  }
  if (recordLength > kMaxRecordLength) {
    alert("As colunas do arquivo "_cp850.str() + displayName(given) + " somam "_cp850.str() +
          std::to_string(recordLength - 1) + " caracteres;e um registro comporta no máximo "_cp850.str() +
          std::to_string(kMaxRecordLength - 1) + "."_cp850.str());
    return "";
  }

  // The table is built under a name of its own, and takes its final name only when complete.
  const std::string finalName = request.temporary ? files::tempNameByDate("TM") : files::tempName("TM");
  const std::string building = files::tempName("TB");
  const std::string buildingFile = os::hostPath(building + std::string(ts::kTableExtension));
  const std::string finalFile = os::hostPath(finalName + std::string(ts::kTableExtension));
  ts::TableStore& store = ts::store();
  const int previousArea = store.current();
  auto discard = [&] { os::remove(buildingFile); };
  if (!store.create(buildingFile, structure, {}, kCodePage850Mark)) {
    discard();
    return "";
  }
  const std::string alias = request.alias.empty()
                                ? rt::upper(finalName.substr(finalName.find_last_of("/\\") + 1))
                                : rt::upper(request.alias);
  if (!store.open({buildingFile, alias, ts::OpenMode::Exclusive})) {
    discard();
    store.select(previousArea);
    return "";
  }
  ts::WorkArea* area = store.currentArea();
  const int areaNumber = store.current();
  // The records are built in blocks, a piece of the file at a time on the workers, and
  // appended to the table a block at a time in file order: the table is new, in exclusive use
  // and without indexes. Windows-1252 text that decodes byte for byte is read as it is and
  // decoded with the accents, through one byte table.
  bool decode = decodes(facts.encoding);
  std::optional<std::array<unsigned char, 256>> table =
      decodedMode >= 1 && decodedMode <= 4 ? byteTable(decodedMode) : std::nullopt;
  if (facts.encoding == TextEncoding::Windows1252 && byteForByte && lengthsKept) {
    decode = false;
    std::array<unsigned char, 256> both{};
    for (int b = 0; b < 256; ++b) {
      const unsigned char decoded = cp850OfWindows1252(static_cast<unsigned char>(b));
      both[static_cast<std::size_t>(b)] = table ? (*table)[decoded] : decoded;
    }
    table = both;
  }
  bool keepsAscii = true;
  for (int b = 0; table && b < 0x80; ++b)
    keepsAscii = keepsAscii && (*table)[static_cast<std::size_t>(b)] == b;
  RecordLayout layout;
  layout.recordLength = recordLength;
  for (std::size_t i = 0, at = 1; i < structure.size();
       at += static_cast<std::size_t>(structure[i].length), ++i)
    layout.offsets.push_back(at), layout.widths.push_back(static_cast<std::size_t>(structure[i].length));
  layout.accentMode = request.accentMode;
  layout.lengthsKept = lengthsKept;
  if (table) (keepsAscii ? layout.perBlock : layout.perValue) = &*table;
  // The blocks go to the table on this thread (a write that fails goes through the error
  // handler, whose dialog and whose ending of the run belong to it), and come back to be
  // filled again: a block used again needs no new memory.
  std::mutex spareMutex;
  std::vector<std::string> spareBlocks;
  auto spare = [&] {
    std::lock_guard lock(spareMutex);
    if (spareBlocks.empty()) return std::string();
    std::string block = std::move(spareBlocks.back());
    spareBlocks.pop_back();
    return block;
  };
  auto keep = [&](std::string block) {
    std::lock_guard lock(spareMutex);
    spareBlocks.push_back(std::move(block));
  };
  bool ok = true;
  auto append = [&](RecordBuilder& records) {
    std::size_t length = 0;
    std::string block = records.takeRecords(length, spare());
    if (ok && length > 0) ok = area->appendRecords(std::string_view(block.data(), length));
    keep(std::move(block));
  };
  auto start = [&](bool first) {
    return std::make_unique<RecordBuilder>(layout, first, request.noHeader, spare());
  };
  // A piece that filled its block is gone on with here.
  auto merge = [&](RecordBuilder& records, std::string_view text, const ByteMarks* marks) {
    append(records);
    for (std::size_t at = records.stoppedAt; ok && at != std::string_view::npos && at < text.size();) {
      at = forEachLine(
          text, *marks, width,
          [&](std::size_t begin, std::size_t end) { return records.line(text, marks, begin, end); }, at);
      append(records);
    }
    std::size_t none = 0;
    keep(records.takeRecords(none));  // the block the builder would go on in
    return ok;
  };
  const bool read = readCsvLines<RecordBuilder>(
      path, facts, decode, width, start, append, merge,
      [&](std::uint64_t done) { percent.show(facts.bytes + done, total); }, status);
  if (ok) ok = area->flush();
  store.close(areaNumber);
  store.select(previousArea);
  if (!read)
    alert("Não foi possível ler o arquivo;"_cp850.str() + given + ";dos error " + osErrorText(status));
  if (!read || !ok) {
    discard();
    return "";
  }
  if (auto moved = os::renameNoReplace(buildingFile, finalFile); !moved) {
    alert("Não foi possível criar a tabela "_cp850.str() + finalFile + ";dos error " + osErrorText(moved));
    discard();
    return "";
  }
  if (request.temporary) return os::fullPath(finalFile);
  const std::size_t slash = finalName.find_last_of("/\\");
  return slash == std::string::npos ? finalName : finalName.substr(slash + 1);
}

namespace {

rt::Value csvDbfRoutine(std::span<rt::Value> args) {
  CsvImportRequest r;
  if (rt::arg(args, 0).isText()) r.file = rt::arg(args, 0).text();
  if (rt::arg(args, 1).isNumber()) r.width = static_cast<int>(rt::arg(args, 1).asInt());
  if (rt::arg(args, 2).isLogical()) r.noHeader = rt::arg(args, 2).logical();
  if (rt::arg(args, 3).isLogical()) r.temporary = rt::arg(args, 3).logical();
  if (rt::arg(args, 4).isText()) r.alias = rt::alltrim(rt::arg(args, 4).text());
  if (rt::arg(args, 5).isNumber()) r.accentMode = static_cast<int>(rt::arg(args, 5).asInt());
  return rt::Value(importCsv(r));
}

const rt::RoutineRegistration kRegistration{{"_CSVDBF", csvDbfRoutine}};

}  // namespace

}  // namespace transfer
