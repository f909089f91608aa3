#include "lib/transfer/csv_import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/files/temp_names.h"
#include "lib/text/accents.h"
#include "lib/transfer/csv_split.h"
#include "lib/transfer/percent_line.h"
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
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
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

// The one-byte accent conversions as a byte table (the first row of a source byte wins, as
// TROCAACENTO takes it); none for the modes whose targets are longer than a byte.
std::optional<std::array<unsigned char, 256>> byteTable(int mode) {
  if (mode < 1 || mode > 4) return std::nullopt;
  std::array<unsigned char, 256> table{};
  std::array<bool, 256> set{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
  for (const text::AccentRow& row : text::accentTable()) {
    const bool fromOem = mode == 1 || mode == 2;
    const unsigned char from = fromOem ? row.oem : row.ansi;
    const unsigned char to = mode == 2   ? row.ansi
                             : mode == 3 ? row.oem
                                         : static_cast<unsigned char>(row.plain);
    if (set[from]) continue;
    set[from] = true;
    table[from] = to;
  }
  return table;
}

// The mode that does to decoded (code page 850) text what the caller's mode does to text in
// its source form.
int modeForDecodedText(int mode) {
  switch (mode) {
    case 4:
    case 7:
      return 1;  // accents removed
    case 3:
    case 8:
      return 0;  // to code page 850: already there
    default:
      return mode;
  }
}

std::string convertDecoded(std::string_view value, int mode) {
  mode = modeForDecodedText(mode);
  static thread_local int cachedMode = -1;
  static thread_local std::optional<std::array<unsigned char, 256>> cached;
  if (mode != cachedMode) cachedMode = mode, cached = byteTable(mode);
  if (cached) {
    std::string out(value);
    for (char& c : out) c = static_cast<char>((*cached)[static_cast<unsigned char>(c)]);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  return text::convertAccents(value, mode);
}

// Copies n bytes; the short values of most fields in two overlapping moves of a word (or half
// a word) rather than through a call.
inline void copyBytes(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The bytes of a value that a mode keeping lengths stores: enclosing double or single quotes
// removed, then trailing blanks (`blanks`: the value's ";" stand for blanks). Returns how many;
// `bytes` moves past an opening quote.
inline std::size_t keptBytes(const char*& bytes, std::size_t n, bool blanks) {
  if (n >= 2 && (bytes[0] == '"' || bytes[0] == '\'') && bytes[n - 1] == bytes[0]) ++bytes, n -= 2;
  while (n > 0 && (bytes[n - 1] == ' ' || (blanks && bytes[n - 1] == ';'))) --n;
  return n;
}

// putStored (below) for a mode that keeps lengths, the value given as splitCsvValues gives it.
inline void putKept(const char* bytes, std::size_t n, bool blanks, const std::array<unsigned char, 256>* table,
                    char* out, std::size_t width) {
  n = std::min(keptBytes(bytes, n, blanks), width);
  copyBytes(out, bytes, n);
  if (blanks)
    for (std::size_t i = 0; i < n; ++i)
      if (out[i] == ';') out[i] = ' ';
  if (table == nullptr) return;
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<char>((*table)[static_cast<unsigned char>(out[i])]);
}

// Writes the stored form of a value (csvValue's, trailing blanks removed before the accents
// are converted) into its field of a record being built, which holds blanks: cut to the
// field's width, as a field store cuts it. `table` is the mode's byte table for the modes that
// keep lengths, applied here when given; `scratch` serves the others, whose conversions may
// change lengths.
void putStored(std::string_view field, int mode, const std::array<unsigned char, 256>* table, char* out,
               std::size_t width, std::string& scratch) {
  const int m = modeForDecodedText(mode);
  if (m >= 0 && m <= 4) return putKept(field.data(), field.size(), false, table, out, width);
  scratch = csvValue(field, mode);
  std::memcpy(out, scratch.data(), std::min(scratch.size(), width));
}

// Converts the high bytes of records through a table that leaves ASCII bytes as they are (and
// so the blanks and deletion flags): a block of records converted at once is converted as
// its values would be one by one. The high bytes are found sixteen at a time by their sign
// bits where the processor has the vector compare, else eight at a time.
void convertHighBytes(char* bytes, std::size_t n, const std::array<unsigned char, 256>& table) {
  auto convert = [&](char& c) { c = static_cast<char>(table[static_cast<unsigned char>(c)]); };
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; n - i >= 16; i += 16) {
    auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))));
    for (; high != 0; high &= high - 1) convert(bytes[i + static_cast<std::size_t>(std::countr_zero(high))]);
  }
#endif
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  for (; n - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word & kHighBits) == 0) continue;
    for (std::size_t j = i; j < i + 8; ++j) convert(bytes[j]);
  }
  for (; i < n; ++i) convert(bytes[i]);
}

// The length csvValue gives, without making the value when the mode keeps lengths.
std::size_t storedLength(std::string_view field, int mode) {
  const int m = modeForDecodedText(mode);
  if (m < 0 || m > 4) return csvValue(field, mode).size();
  if (field.size() >= 2 && (field.front() == '"' || field.front() == '\'') && field.back() == field.front())
    field = field.substr(1, field.size() - 2);
  const std::size_t last = field.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

// Whether bytes of the encoding change when decoded into code page 850.
bool decodes(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 || encoding == TextEncoding::Windows1252;
}

void alert(const std::string& message) { ui::alertBox(rt::Value(message)); }

std::string displayName(std::string_view file) { return std::string(file); }

// What the sizing pass learns.
struct Survey {
  bool headerFound = false;
  std::string headerLine;
  std::size_t separatorsAfterFirst = 0;  // without header: the most ";" in a line after the first
  std::vector<std::size_t> widths;       // per column position, of the lines imported
};

// The sizing of the columns, fed the lines in order as the text table numbers its records
// (from 2 when an empty first record stands for the missing header).
class ColumnSizer {
 public:
  ColumnSizer(bool noHeader, int accentMode)
      : noHeader_(noHeader),
        accentMode_(accentMode),
        lengthsKept_(modeForDecodedText(accentMode) >= 0 && modeForDecodedText(accentMode) <= 4),
        record_(noHeader ? 1 : 0) {}
  // A line read by TextLineReader.
  void line(std::string_view line) {
    const std::uint64_t record = next(line, [&] { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')); });
    if (record >= 2 && splitCsvLine(line, work_, fields_)) size();
  }
  // The line at bytes [begin, end) of a piece of whole lines classified into `marks`.
  void line(std::string_view piece, const ByteMarks& marks, std::size_t begin, std::size_t end) {
    const std::uint64_t record =
        next(piece.substr(begin, end - begin), [&] { return ByteMarks::count(marks.semicolons(), begin, end); });
    if (record < 2) return;
    if (lengthsKept_) {
      // The widths through a local pointer, renewed when a line has more values than any
      // before: a width stored could otherwise be taken for a change to the vector.
      std::vector<std::size_t>& widths = survey_.widths;
      std::size_t* width = widths.data();
      std::size_t columns = widths.size();
      const CsvLine split =
          splitCsvValues(piece, marks, begin, end, [&](std::size_t i, const char* bytes, std::size_t n, bool blanks) {
            if (i >= columns) {
              widths.resize(i + 1, 0);
              width = widths.data();
              columns = widths.size();
            }
            const std::size_t kept = keptBytes(bytes, n, blanks);
            if (kept > width[i]) width[i] = kept;
          });
      if (split != CsvLine::kOther) return;
    }
    if (splitCsvLine(piece, marks, begin, end, work_, fields_)) size();
  }
  Survey& survey() { return survey_; }

 private:
  // Numbers the line, and notes the header (the first line that is not blank) and, without
  // one, the separators of the lines after it (`separators()` counts the line's).
  template <typename Separators>
  std::uint64_t next(std::string_view line, Separators&& separators) {
    const std::uint64_t record = ++record_;
    // Whether the line is blank matters only until the first line that is not.
    if (!firstNonBlankSeen_ && line.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      firstNonBlankSeen_ = true;
      if (!noHeader_) {
        survey_.headerFound = true;
        survey_.headerLine = std::string(line);
      }
    } else if (noHeader_ && firstNonBlankSeen_) {
      survey_.separatorsAfterFirst = std::max<std::size_t>(survey_.separatorsAfterFirst, separators());
    }
    return record;
  }
  // Widens the columns to the values split last.
  void size() {
    std::vector<std::size_t>& widths = survey_.widths;
    const std::size_t n = fields_.size();
    if (widths.size() < n) widths.resize(n, 0);
    // Read through local pointers: a width stored could otherwise be taken for a change to
    // the values' views.
    const std::string_view* values = fields_.data();
    std::size_t* width = widths.data();
    if (lengthsKept_) {
      for (std::size_t i = 0; i < n; ++i) width[i] = std::max(width[i], keptLength(values[i]));
    } else {
      for (std::size_t i = 0; i < n; ++i) width[i] = std::max(width[i], storedLength(values[i], accentMode_));
    }
  }
  // storedLength for a mode that keeps lengths.
  static std::size_t keptLength(std::string_view field) {
    const char* bytes = field.data();
    return keptBytes(bytes, field.size(), false);
  }

  bool noHeader_;
  int accentMode_;
  bool lengthsKept_;  // the accent mode keeps lengths (storedLength)
  std::uint64_t record_;
  bool firstNonBlankSeen_ = false;
  Survey survey_;
  std::string work_;
  std::vector<std::string_view> fields_;
};

// Reads every line; `perLine(record, text, marks, begin, end)` is given each line as the text
// table numbers its records (from 2 when an empty first record stands for the missing header):
// bytes [begin, end) of `text`, valid during the call. A file whose lines are physical is read
// a piece of whole lines at a time, classified once, and `marks` points at the piece's marks;
// else the line is the whole `text` and `marks` is null. `decode`: the bytes are decoded into
// code page 850 (else they are read as they are).
template <typename PerLine>
bool readLines(const std::string& path, const TextFileFacts& facts, bool decode, std::size_t width, bool noHeader,
               PerLine&& perLine, const std::function<void(std::uint64_t)>& progress, rt::Status& status) {
  auto file = os::File::open(path, os::Access::Read);
  if (!file) {
    status = file.status();
    return false;
  }
  std::uint64_t record = noHeader ? 1 : 0;
  if (linesArePhysical(facts)) {
    LinePieceReader reader(std::move(file.value()), facts, decode);
    std::string_view piece;
    const ByteMarks* marks = nullptr;
    while (reader.next(piece, marks)) {
      forEachLine(piece, *marks, width,
                  [&](std::size_t begin, std::size_t end) { perLine(++record, piece, marks, begin, end); });
      progress(reader.bytesRead());
    }
    status = reader.status();
    return status.isOk();
  }
  TextFileFacts lineFacts = facts;
  if (!decode) lineFacts.encoding = TextEncoding::Cp850;  // no decoding
  TextLineReader reader(std::move(file.value()), lineFacts, width);
  std::string_view line;
  std::uint64_t count = 0;
  while (reader.next(line)) {
    perLine(++record, line, static_cast<const ByteMarks*>(nullptr), 0, line.size());
    if ((++count & 1023) == 0) progress(reader.bytesRead());
  }
  progress(reader.bytesRead());
  status = reader.status();
  return status.isOk();
}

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
  ColumnSizer early(request.noHeader, request.accentMode);
  LinePieceListener listener;
  listener.piece = [&](std::string_view piece, const ByteMarks& marks) {
    forEachLine(piece, marks, width,
                [&](std::size_t begin, std::size_t end) { early.line(piece, marks, begin, end); });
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
  const bool lengthsKept = decodedMode >= 0 && decodedMode <= 4;
  Survey survey;
  std::string work;
  std::vector<std::string_view> fields;
  rt::Status status;
  if (listener.complete && linesArePhysical(facts) && byteForByte &&
      (lengthsKept || facts.encoding != TextEncoding::Windows1252)) {
    survey = std::move(early.survey());
    if (survey.headerFound) {  // the header is the only text kept
      std::string decoded;
      Cp850Decoder(facts.encoding).decode(survey.headerLine, decoded);
      survey.headerLine = std::move(decoded);
    }
    percent.show(facts.bytes, total);
  } else {
    // Sizing pass: the header, the separators counted without one, and the column widths.
    ColumnSizer sizer(request.noHeader, request.accentMode);
    auto size = [&](std::uint64_t, std::string_view text, const ByteMarks* marks, std::size_t begin,
                    std::size_t end) {
      if (marks != nullptr)
        sizer.line(text, *marks, begin, end);
      else
        sizer.line(text);
    };
    if (!readLines(
            path, facts, decodes(facts.encoding), width, request.noHeader, size,
            [&](std::uint64_t done) { percent.show(done, total); }, status)) {
      alert("Não foi possível ler o arquivo;"_cp850.str() + given + ";dos error " + osErrorText(status));
      return "";
    }
    survey = std::move(sizer.survey());
  }

  const std::string header =
      request.noHeader ? std::string(survey.separatorsAfterFirst + 2, ';') : survey.headerLine;
  if (auto list = rt::variables().getIf("_CabecCSV", 'A')) {
    rt::Array& texts = list->arr();
    texts.clear();
    for (const std::string& t : csvHeaderTexts(header)) texts.push_back(rt::Value(t));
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
  // The records are built in a block of about a megabyte, blank to begin with, and appended to
  // the table a block at a time: the table is new, in exclusive use and without indexes.
  // Windows-1252 text that decodes byte for byte is read as it is and decoded with the
  // accents, through one byte table.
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
  std::vector<std::size_t> offsets, widths;  // of each field in the record, after the deletion flag
  for (std::size_t i = 0, at = 1; i < structure.size();
       at += static_cast<std::size_t>(structure[i].length), ++i)
    offsets.push_back(at), widths.push_back(static_cast<std::size_t>(structure[i].length));
  const std::size_t perBlock = std::max<std::size_t>(1, kBlockBytes / recordLength);
  std::string block(perBlock * recordLength, ' ');
  std::size_t used = 0;  // bytes of the records built in the block
  bool ok = true;
  std::string scratch;
  // A table that leaves ASCII bytes as they are is applied to each block as a whole.
  const std::array<unsigned char, 256>* perValue = table && !keepsAscii ? &*table : nullptr;
  auto appendBlock = [&] {
    if (used == 0) return;
    if (table && keepsAscii) convertHighBytes(block.data(), used, *table);
    if (ok) ok = area->appendRecords(std::string_view(block.data(), used));
    std::memset(block.data(), ' ', used);
    used = 0;
  };
  const std::size_t columns = structure.size();
  auto import = [&](std::uint64_t record, std::string_view text, const ByteMarks* marks, std::size_t begin,
                    std::size_t end) {
    if (!ok || record < 2) return;
    char* built = block.data() + used;
    if (marks != nullptr && lengthsKept) {
      const std::size_t* offset = offsets.data();
      const std::size_t* width = widths.data();
      const CsvLine split =
          splitCsvValues(text, *marks, begin, end, [&](std::size_t i, const char* bytes, std::size_t n, bool blanks) {
            if (i < columns) putKept(bytes, n, blanks, perValue, built + offset[i], width[i]);
          });
      if (split == CsvLine::kSkipped) return;
      if (split == CsvLine::kSplit) {
        used += recordLength;
        if (used == block.size()) appendBlock();
        return;
      }
    }
    if (!(marks != nullptr ? splitCsvLine(text, *marks, begin, end, work, fields) : splitCsvLine(text, work, fields)))
      return;
    used += recordLength;
    const std::size_t n = std::min(fields.size(), columns);
    if (lengthsKept) {
      // Read through local pointers: the bytes stored could otherwise be taken for changes
      // to the vectors.
      const std::string_view* values = fields.data();
      const std::size_t* offset = offsets.data();
      const std::size_t* width = widths.data();
      for (std::size_t i = 0; i < n; ++i)
        putKept(values[i].data(), values[i].size(), false, perValue, built + offset[i], width[i]);
    } else {
      for (std::size_t i = 0; i < n; ++i)
        putStored(fields[i], request.accentMode, perValue, built + offsets[i], widths[i], scratch);
    }
    if (used == block.size()) appendBlock();
  };
  const bool read = readLines(
      path, facts, decode, width, request.noHeader, import,
      [&](std::uint64_t done) { percent.show(facts.bytes + done, total); }, status);
  appendBlock();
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
