#include "lib/transfer/csv_import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/files/temp_names.h"
#include "lib/text/accents.h"
#include "lib/transfer/csv_split.h"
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
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;  // of the file, read at once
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
  bool nonBlankSeen = false;             // a line that is not blank was met
  std::size_t separatorsAfterFirst = 0;  // without header: the most ";" in a line after the first
  std::size_t separatorsInAny = 0;       // without header: the most ";" in any line
  std::vector<std::size_t> widths;       // per column position, of the lines imported
};

// The sizing of the columns, fed the lines in order as the text table numbers its records
// (from 2 when an empty first record stands for the missing header). The file's pieces may be
// sized apart, each but the first as lines after the first, and the sizes merged in order.
class ColumnSizer : public PieceHearer {
 public:
  ColumnSizer(bool noHeader, int accentMode, bool firstPiece = true)
      : noHeader_(noHeader),
        accentMode_(accentMode),
        lengthsKept_(modeForDecodedText(accentMode) >= 0 && modeForDecodedText(accentMode) <= 4),
        record_(!firstPiece || noHeader ? 1 : 0) {}
  // The lines of a piece of whole lines, classified into `marks`, each cut to `width`.
  void piece(std::string_view piece, const ByteMarks& marks, std::size_t width) {
    forEachLine(piece, marks, width, [&](std::size_t begin, std::size_t end) {
      line(piece, marks, begin, end);
      return true;
    });
  }
  void piece(std::string_view piece, const ByteMarks& marks) override { this->piece(piece, marks, width_); }
  void setWidth(std::size_t width) { width_ = width; }
  // Takes in the sizes of the piece that follows the ones sized here.
  void merge(const ColumnSizer& later) {
    const Survey& l = later.survey_;
    if (!survey_.nonBlankSeen) {
      survey_.nonBlankSeen = l.nonBlankSeen;
      survey_.headerFound = l.headerFound;
      survey_.headerLine = l.headerLine;
      survey_.separatorsAfterFirst = l.separatorsAfterFirst;
    } else {
      survey_.separatorsAfterFirst = std::max(survey_.separatorsAfterFirst, l.separatorsInAny);
    }
    survey_.separatorsInAny = std::max(survey_.separatorsInAny, l.separatorsInAny);
    std::vector<std::size_t>& widths = survey_.widths;
    if (widths.size() < l.widths.size()) widths.resize(l.widths.size(), 0);
    for (std::size_t i = 0; i < l.widths.size(); ++i) widths[i] = std::max(widths[i], l.widths[i]);
  }
  // A line as readLines hands it (true: room for more).
  bool line(std::string_view text, const ByteMarks* marks, std::size_t begin, std::size_t end) {
    if (marks != nullptr)
      line(text, *marks, begin, end);
    else
      line(text);
    return true;
  }
  void pieceDone() {}
  std::size_t stoppedAt = std::string_view::npos;  // readLines's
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
    const bool firstNonBlank =
        !survey_.nonBlankSeen && line.find_first_not_of(" \t\r\n") != std::string_view::npos;
    if (firstNonBlank) {
      survey_.nonBlankSeen = true;
      if (!noHeader_) {
        survey_.headerFound = true;
        survey_.headerLine = std::string(line);
      }
    }
    if (noHeader_) {
      const std::size_t n = separators();
      survey_.separatorsInAny = std::max(survey_.separatorsInAny, n);
      if (survey_.nonBlankSeen && !firstNonBlank)
        survey_.separatorsAfterFirst = std::max(survey_.separatorsAfterFirst, n);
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
  std::size_t width_ = 0;  // of the lines of the pieces heard
  Survey survey_;
  std::string work_;
  std::vector<std::string_view> fields_;
};

// The bytes of a piece as the import reads them: decoded into code page 850 in `buffer`, or as
// they are.
std::string_view readableBytes(std::string_view raw, TextEncoding encoding, bool decode, std::string& buffer) {
  if (!decode) return raw;
  buffer.clear();
  // A piece starts a line, so no UTF-8 sequence runs into it; a byte-order mark at its start
  // is dropped as one inside the text is.
  Cp850Decoder(encoding).decode(raw, buffer);
  return buffer;
}

// Reads every line of the file, each handed to a Handler's `line(record, text, marks, begin,
// end)`: bytes [begin, end) of `text`, valid during the call, numbered as the text table numbers
// its records (from 2 when an empty first record stands for the missing header).
//   - A file whose lines are physical is read a piece of whole lines at a time on the
//     workers: `start(first)` gives a handler for a piece (`first`: the file's first), whose
//     lines come with the piece's marks, then `pieceDone()`; `merge(handler, text, marks, done)` takes the handlers
//     back in file order on this thread, with the piece's text and marks made again on this
//     thread if the handler stopped early (a `line` that gives false stops its piece there,
//     at `handler.stoppedAt`, for the merge to go on from).
//   - Any other file is read line by line through TextLineReader on this thread, every line
//     to one handler from `start(true)` with `marks` null and the line the whole text; a line
//     giving false has `flush(handler)` called, and `merge` is called once at the end.
// `decode`: the bytes are decoded into code page 850 (else they are read as they are).
template <typename Handler, typename Start, typename Flush, typename Merge>
bool readLines(const std::string& path, const TextFileFacts& facts, bool decode, std::size_t width, Start&& start,
               Flush&& flush, Merge&& merge, const std::function<void(std::uint64_t)>& progress,
               rt::Status& status) {
  auto file = os::File::open(path, os::Access::Read);
  if (!file) {
    status = file.status();
    return false;
  }
  if (linesArePhysical(facts)) {
    auto work = [&](std::size_t index, std::string_view raw) {
      static thread_local std::string decoded;
      static thread_local ByteMarks marks;
      const std::string_view text = readableBytes(raw, facts.encoding, decode, decoded);
      marks.classify(text);
      std::unique_ptr<Handler> handler = start(index == 0);
      handler->stoppedAt = forEachLine(
          text, marks, width, [&](std::size_t begin, std::size_t end) { return handler->line(text, &marks, begin, end); });
      if (handler->stoppedAt == text.size()) handler->stoppedAt = std::string_view::npos;
      handler->pieceDone();
      return handler;
    };
    std::string decoded;
    ByteMarks marks;
    auto mergePiece = [&](std::size_t, std::unique_ptr<Handler>&& handler, std::string_view raw, std::uint64_t done) {
      bool go = true;
      if (handler->stoppedAt == std::string_view::npos) {
        go = merge(*handler, std::string_view(), static_cast<const ByteMarks*>(nullptr));
      } else {
        const std::string_view text = readableBytes(raw, facts.encoding, decode, decoded);
        marks.classify(text);
        go = merge(*handler, text, &marks);
      }
      progress(done);
      return go;
    };
    switch (runLinePieces<std::unique_ptr<Handler>>(file.value(), kPieceBytes, kMaxLineBytes, work, mergePiece,
                                                    status)) {
      case PieceRun::kDone:
        return true;
      case PieceRun::kStopped:
        return status.isOk();
      case PieceRun::kFailed:
      case PieceRun::kLineTooLong:  // learnt before: the file is refused first
        return false;
    }
  }
  TextFileFacts lineFacts = facts;
  if (!decode) lineFacts.encoding = TextEncoding::Cp850;  // no decoding
  TextLineReader reader(std::move(file.value()), lineFacts, width);
  std::unique_ptr<Handler> handler = start(true);
  std::string_view line;
  std::uint64_t count = 0;
  while (reader.next(line)) {
    if (!handler->line(line, static_cast<const ByteMarks*>(nullptr), 0, line.size())) flush(*handler);
    if ((++count & 1023) == 0) progress(reader.bytesRead());
  }
  progress(reader.bytesRead());
  status = reader.status();
  if (!status.isOk()) return false;
  handler->stoppedAt = std::string_view::npos;
  return merge(*handler, std::string_view(), static_cast<const ByteMarks*>(nullptr));
}

// Where the values of a record go and how their accents are converted.
struct RecordLayout {
  std::size_t recordLength = 1;
  std::vector<std::size_t> offsets, widths;  // of each field in the record, after the deletion flag
  int accentMode = 0;
  bool lengthsKept = true;  // the accent mode keeps lengths (storedLength)
  // The mode's byte table applied to each value, or (for a table that leaves ASCII bytes as
  // they are) to each block of records at once; null for none.
  const std::array<unsigned char, 256>* perValue = nullptr;
  const std::array<unsigned char, 256>* perBlock = nullptr;
};

// The records of a piece of the file (or of a file read line by line), built in a block: a
// record is made of blanks and, in each field, its value cut to the field's width.
class RecordBuilder {
 public:
  // The most a block holds before it is handed on.
  static constexpr std::size_t kMostBytes = std::size_t{4} << 20;

  // `block`: the block of an earlier builder, taken over for its room.
  RecordBuilder(const RecordLayout& layout, bool firstPiece, bool noHeader, std::string block = {})
      : layout_(layout), record_(!firstPiece || noHeader ? 1 : 0), block_(std::move(block)) {}
  // The piece's lines are all built: their accents are converted on the worker.
  void pieceDone() { convert(); }

  // The record of a line (none for the missing header's place, a blank line or one of only
  // separators); false when the block has no room for another.
  bool line(std::string_view text, const ByteMarks* marks, std::size_t begin, std::size_t end) {
    if (++record_ < 2) return true;
    const std::size_t length = layout_.recordLength;
    if (used_ + length > block_.size())
      block_.resize(std::max(used_ + length, std::min(kMostBytes, 2 * block_.size() + 65536)));
    char* built = block_.data() + used_;
    std::memset(built, ' ', length);
    const std::size_t* offset = layout_.offsets.data();
    const std::size_t* width = layout_.widths.data();
    const std::size_t columns = layout_.offsets.size();
    if (marks != nullptr && layout_.lengthsKept) {
      const std::array<unsigned char, 256>* table = layout_.perValue;
      const CsvLine split =
          splitCsvValues(text, *marks, begin, end, [&](std::size_t i, const char* bytes, std::size_t n, bool blanks) {
            if (i < columns) putKept(bytes, n, blanks, table, built + offset[i], width[i]);
          });
      if (split == CsvLine::kSkipped) return true;
      if (split == CsvLine::kSplit) return added();
    }
    if (!(marks != nullptr ? splitCsvLine(text, *marks, begin, end, work_, fields_)
                           : splitCsvLine(text.substr(begin, end - begin), work_, fields_)))
      return true;
    const std::size_t n = std::min(fields_.size(), columns);
    // Read through a local pointer: the bytes stored could otherwise be taken for changes to
    // the vector.
    const std::string_view* values = fields_.data();
    for (std::size_t i = 0; i < n; ++i) {
      if (layout_.lengthsKept)
        putKept(values[i].data(), values[i].size(), false, layout_.perValue, built + offset[i], width[i]);
      else
        putStored(values[i], layout_.accentMode, layout_.perValue, built + offset[i], width[i], scratch_);
    }
    return added();
  }

  // The records built, their accents converted: the first `length` bytes of the block handed
  // back. The builder goes on in `next` (the block of an earlier builder, for its room).
  std::string takeRecords(std::size_t& length, std::string next = {}) {
    convert();
    length = used_;
    std::string block = std::move(block_);
    block_ = std::move(next);
    used_ = converted_ = 0;
    return block;
  }

  std::size_t stoppedAt = std::string_view::npos;  // readLines's

 private:
  void convert() {
    if (layout_.perBlock != nullptr && converted_ < used_)
      convertHighBytes(block_.data() + converted_, used_ - converted_, *layout_.perBlock);
    converted_ = used_;
  }
  bool added() {
    used_ += layout_.recordLength;
    return used_ + layout_.recordLength <= kMostBytes;
  }

  const RecordLayout& layout_;
  std::uint64_t record_;
  std::string block_;
  std::size_t used_ = 0, converted_ = 0;
  std::string work_, scratch_;
  std::vector<std::string_view> fields_;
};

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
  const bool lengthsKept = decodedMode >= 0 && decodedMode <= 4;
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
    if (!readLines<ColumnSizer>(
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
  // The blocks go to the table on a thread of their own, and come back to be filled again.
  OrderedWriter writer([&](std::string_view records) { return area->appendRecords(records); });
  bool ok = true;
  auto append = [&](RecordBuilder& records) {
    std::size_t length = 0;
    std::string block = records.takeRecords(length, writer.spare());
    if (length > 0) ok = writer.hand(std::move(block), length) && ok;
  };
  auto start = [&](bool first) {
    return std::make_unique<RecordBuilder>(layout, first, request.noHeader, writer.spare());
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
    return ok;
  };
  const bool read = readLines<RecordBuilder>(
      path, facts, decode, width, start, append, merge,
      [&](std::uint64_t done) { percent.show(facts.bytes + done, total); }, status);
  ok = writer.finish() && ok;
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
