#include "lib/transfer/csv_export.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/tables/table_open.h"
#include "lib/text/value_text.h"
#include "lib/transfer/plain_lines.h"
#include "lib/transfer/stored_number_text.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/dbf_format.h"
#include "platform/tablestore/table_store.h"

namespace transfer {

namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
// Records are read 128 kB at a time: a piece that small is still in the processor's cache
// when its lines are made from it.
constexpr std::size_t kPieceBytes = std::size_t{128} << 10;
constexpr std::string_view kAlias = "DbfCsv";
// The keyboard is looked at every so many records (an Esc waits at most that long).
constexpr std::uint64_t kKeyCheckEvery = 512;

std::string withoutDbf(std::string name) {
  name = rt::alltrim(name);
  if (name.size() >= 4 && rt::upper(name.substr(name.size() - 4)) == ".DBF") name.resize(name.size() - 4);
  return name;
}

// Appends the value with every occurrence of the separator text and every double quote
// removed, then trimmed of blanks.
void cleanInto(std::string_view value, std::string_view separator, std::string& out) {
  const char first = separator.empty() ? '"' : separator[0];
  // Most values hold neither: then only the blanks around them go.
  std::size_t end = value.size();
  while (end > 0 && value[end - 1] == ' ') --end;  // stored texts are padded on the right
  std::size_t begin = 0;
  while (begin < end && value[begin] == ' ') ++begin;
  const char* text = value.data() + begin;
  if (std::memchr(text, '"', end - begin) == nullptr && std::memchr(text, first, end - begin) == nullptr) {
    out.append(text, end - begin);
    return;
  }
  const std::size_t start = out.size();
  auto append = [&](std::string_view run) {
    if (out.size() == start) {  // leading blanks go
      const std::size_t b = run.find_first_not_of(' ');
      if (b == std::string_view::npos) return;
      run.remove_prefix(b);
    }
    out.append(run);
  };
  std::size_t from = 0;
  for (std::size_t i = 0; i < value.size();) {
    const char c = value[i];
    if (c == '"') {
      append(value.substr(from, i - from));
      from = ++i;
    } else if (c == first && !separator.empty() && value.substr(i, separator.size()) == separator) {
      append(value.substr(from, i - from));
      from = i += separator.size();
    } else {
      ++i;
    }
  }
  append(value.substr(from));
  while (out.size() > start && out.back() == ' ') out.pop_back();
}

// Appends the value without the blanks around it.
void appendTrimmed(std::string_view value, std::string& out) {
  std::size_t end = value.size();
  while (end > 0 && value[end - 1] == ' ') --end;  // stored texts are padded on the right
  std::size_t begin = 0;
  while (begin < end && value[begin] == ' ') ++begin;
  out.append(value.data() + begin, end - begin);
}

struct FieldOut {
  int pos;
  char type;
  bool quoted;
  bool last;  // the table's last field
};

// Bytes read before and past a record by the sixteen-byte steps: the piece of records read has
// that much room around it.
constexpr std::size_t kStepRoom = PlainLines::kStepRoom;

// Whether the bytes hold neither `a` nor `b`. REQUIRES kStepRoom bytes readable past them.
bool holdsNeither(std::string_view bytes, char a, char b) {
#if defined(__SSE2__)
  const __m128i as = _mm_set1_epi8(a), bs = _mm_set1_epi8(b);
  for (std::size_t i = 0; i < bytes.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    auto found =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, as), _mm_cmpeq_epi8(v, bs))));
    if (bytes.size() - i < 16) found &= (1u << (bytes.size() - i)) - 1;
    if (found != 0) return false;
  }
  return true;
#else
  return std::memchr(bytes.data(), a, bytes.size()) == nullptr &&
         std::memchr(bytes.data(), b, bytes.size()) == nullptr;
#endif
}

// Hands the first `count` records of the table's file to `handOver` kPieceBytes of records at a
// time, as (first record's bytes, records); false when `handOver` asked to stop.
template <typename HandOver>
bool readRecords(ts::WorkArea& area, std::uint64_t count, HandOver&& handOver) {
  auto file = os::File::open(area.fullPath(), os::Access::Read);
  if (!file) return true;
  const std::size_t length = area.recordLength();
  const std::size_t perPiece = std::max<std::size_t>(1, kPieceBytes / length);
  std::string room(kStepRoom + perPiece * length + kStepRoom, '\0');
  char* const piece = room.data() + kStepRoom;
  for (std::uint64_t first = 0; first < count; first += perPiece) {
    const std::size_t records = static_cast<std::size_t>(std::min<std::uint64_t>(perPiece, count - first));
    auto got = file->readAt(area.headerLength() + first * length, piece, records * length);
    if (!got) return true;
    const std::size_t whole = got.value() / length;
    if (whole > 0 && !handOver(static_cast<const char*>(piece), whole)) return false;
    if (whole < records) return true;  // the file ends early: what it holds was written
  }
  return true;
}

}  // namespace

std::string exportMessage(const std::string& file) {
  const std::string shown = file.size() >= 20 ? "..." + file.substr(file.size() - 20) : file;
  return "Gerando arquivo " + shown + ", aguarde ...";
}

bool exportCsv(const CsvExportRequest& request) {
  RT_FRAME("HBCFGCRV", "_DBFCSV");
  ts::TableStore& store = ts::store();
  scr::Screen& screen = scr::screen();
  const int previousArea = store.current();
  const bool previousConsole = screen.setConsole(false);
  rt::ScopedSetting exact(rt::SetId::Exact, rt::Value(true));

  const std::string table = withoutDbf(request.table);
  const std::string file = request.file.empty() ? table + ".CSV" : rt::alltrim(request.file);
  tables::OpenOptions options;
  options.mode = tables::kOpenReadOnly;
  options.alias = std::string(kAlias);
  if (request.order.isNumber()) options.order = static_cast<int>(request.order.asInt());
  // ARQCONS selects the table's area: the one it opened, or the caller's when it was open.
  const bool openedHere = tables::openIfClosed(table, options);
  int number = store.areaOf(kAlias);
  if (number == 0) number = store.areaOf(tables::aliasFor(table));
  ts::WorkArea* area = number == 0 ? nullptr : store.area(number);
  auto finish = [&](bool result) {
    if (openedHere && area != nullptr) store.close(area->number());
    store.select(previousArea);
    screen.setConsole(previousConsole);
    return result;
  };
  if (area == nullptr) return finish(false);
  store.select(area->number());
  if (request.order.isText() && !rt::alltrim(request.order.text()).empty()) {
    if (area->attachIndex(rt::alltrim(request.order.text()))) area->setOrder(area->orderCount());
  }
  area->goTop();

  std::optional<std::string> message;
  if (request.message) message = request.message->empty() ? exportMessage(file) : *request.message;
  if (message) ui::messageLine(*message);

  auto output = os::OutputFile::open(os::hostPath(file), false);
  if (!output) {
    ui::alertBox(rt::Value("Não foi possível criar o arquivo;"_cp850.str() + file + ";dos error " +
                           std::to_string(output.status().osCode())));
    return finish(false);
  }

  const ts::TableStructure& fields = area->structure();
  std::vector<FieldOut> columns;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ts::FieldSpec& f = fields[i];
    const bool skipped = std::any_of(request.skip.begin(), request.skip.end(), [&](const std::string& s) {
      return rt::upper(rt::alltrim(s)) == f.name;
    });
    if (skipped) continue;
    columns.push_back({static_cast<int>(i + 1), f.type,
                       f.type == 'C' || (f.type == 'M' && request.quoteMemos), i + 1 == fields.size()});
  }
  std::vector<std::size_t> offsets;  // of each field in the record, after the deletion flag
  for (std::size_t i = 0, at = 1; i < fields.size(); at += static_cast<std::size_t>(fields[i].length), ++i)
    offsets.push_back(at);
  const std::string& sep = request.separator;
  std::string buffer;
  buffer.reserve(kFlushBytes + 65536);
  rt::Status written;
  auto flush = [&] {
    if (written) written = output->write(buffer);
    buffer.clear();
  };

  if (!request.noHeader) {
    for (const FieldOut& c : columns) {
      const std::size_t i = static_cast<std::size_t>(c.pos - 1);
      buffer += i < request.headers.size() && request.headers[i] ? *request.headers[i] : fields[i].name;
      if (!c.last) buffer += sep;
    }
    buffer += "\r\n";
  }

  std::optional<expr::Expression> condition;
  if (!rt::alltrim(request.filter).empty()) condition = expr::compile(request.filter);
  const std::uint64_t total = area->recCount();
  std::uint64_t done = 0;
  int shownPercent = -1;
  bool cancelled = false;
  // Progress and Esc, once per record; false once the user cancelled.
  // The percentage changes only every total / 100 records: it is worked out again when the
  // count reaches the next record where it can.
  std::uint64_t nextPercentAt = 0;
  auto goOn = [&] {
    ++done;
    if (message && done >= nextPercentAt) {
      const int percent = total == 0 ? 100 : static_cast<int>(std::min(done, total) * 100 / total);
      if (percent != shownPercent) {
        shownPercent = percent;
        ui::messageLine(*message + " " + std::to_string(percent) + "%");
      }
      // The first record count that gives percent + 1.
      nextPercentAt = total == 0 ? done + 1 : ((static_cast<std::uint64_t>(percent) + 1) * total + 99) / 100;
    }
    if (done % kKeyCheckEvery == 1 && screen.inkey() == scr::key::kEsc &&
        ui::alertBox(rt::Value("Deseja realmente cancelar este procedimento ?"),
                     {"Não"_cp850.str(), "Sim"}) == 2) {
      screen.write(std::min(screen.row() + 1, screen.maxRow()), 0, "Cancelado pelo usuario");
      cancelled = true;
    }
    return !cancelled;
  };
  // The records after the current one that goOn lets by without doing anything: up to the next
  // look at the keyboard and, with a message, the next count that can change the percentage.
  auto quietAfter = [&]() -> std::uint64_t {
    std::uint64_t next = (done - 1) / kKeyCheckEvery * kKeyCheckEvery + kKeyCheckEvery + 1;
    if (message) next = std::min(next, nextPercentAt);
    return next - done - 1;
  };
  // Numbers read off their stored bytes where those are the written form, unless the value
  // texts are to be shown as they are made (a debugging aid, DEBUGX_TO_C).
  const bool storedNumbers = !rt::variables().getIf("DEBUGX_TO_C", 'L');
  std::string numberText;
  auto storedNumber = [&](std::string_view raw, int pos) {
    numberText.clear();
    return storedNumbers &&
           appendStoredNumber(raw, fields[static_cast<std::size_t>(pos - 1)].decimals, numberText);
  };
  // The last text of each date and logical column with the bytes it came from, as dates repeat
  // from record to record; used only while nothing but this routine runs (no filter could
  // change the date format meanwhile) and no value text is to be shown.
  struct LastText {
    bool made = false;
    std::string raw, text;
  };
  std::vector<LastText> lastTexts(columns.size());
  bool reuseTexts = false;
  auto decodedText = [&](std::string_view raw, int pos, std::string& out) {
    cleanInto(text::valueToText(ts::dbf::decodeField(fields[static_cast<std::size_t>(pos - 1)], raw)), sep,
              out);
  };
  // One line from the stored bytes of each field (memo texts through the table, by `memo`).
  // `plain`: the record's bytes hold neither a double quote nor the separator's first
  // character, so its character fields lose only their blanks.
  auto line = [&](const auto& raw, const auto& memo, bool plain, std::string& out) {
    for (const FieldOut& c : columns) {
      if (c.quoted) out += '"';
      if (c.type == 'N' && storedNumber(raw(c.pos), c.pos))
        cleanInto(numberText, sep, out);
      else if (c.type == 'C' && plain)
        appendTrimmed(raw(c.pos), out);
      else if (c.type == 'C')
        cleanInto(raw(c.pos), sep, out);
      else if (c.type == 'M')
        cleanInto(text::valueToText(memo(c.pos)), sep, out);
      else if ((c.type == 'D' || c.type == 'L') && reuseTexts) {
        LastText& last = lastTexts[static_cast<std::size_t>(&c - columns.data())];
        const std::string_view bytes = raw(c.pos);
        if (!last.made || last.raw != bytes) {
          last.raw.assign(bytes);
          last.text.clear();
          decodedText(bytes, c.pos, last.text);
          last.made = true;
        }
        out += last.text;
      } else {
        decodedText(raw(c.pos), c.pos, out);
      }
      if (c.quoted) out += '"';
      if (!c.last) out += sep;
    }
    out += "\r\n";
  };
  // The line of a record read straight from the table's file.
  auto recordLine = [&](const char* record, bool plain, std::string& out) {
    line(
        [&](int pos) {
          const auto i = static_cast<std::size_t>(pos - 1);
          return std::string_view(record + offsets[i], static_cast<std::size_t>(fields[i].length));
        },
        [](int) { return rt::Value(); }, plain, out);
  };

  const bool hasMemo =
      std::any_of(fields.begin(), fields.end(), [](const ts::FieldSpec& f) { return f.type == 'M'; });
  if (openedHere && area->order() == 0 && !condition && !hasMemo && !area->encrypted() &&
      !ts::isMemPath(area->fullPath())) {
    // A table opened here, in record order, without filter, memos or encryption: its records
    // are read straight from the file a piece at a time (read through the shared open, each
    // record would cost a read of its own).
    const char sepFirst = sep.empty() ? '"' : sep[0];
    const bool hideDeleted = rt::settings().deletedHidden();  // nothing run here can change it
    reuseTexts = storedNumbers;
    const bool allText =
        std::all_of(columns.begin(), columns.end(), [](const FieldOut& c) { return c.type == 'C'; });
    const std::size_t length = area->recordLength();
    if (allText) {
      std::vector<PlainColumn> plainColumns;
      for (const FieldOut& c : columns) {
        const auto i = static_cast<std::size_t>(c.pos - 1);
        plainColumns.push_back({static_cast<std::uint32_t>(offsets[i]),
                                static_cast<std::uint32_t>(fields[i].length), c.quoted, c.last});
      }
      PlainLines plainLines(std::move(plainColumns), length, sep);
      // The lines are made in a block of their own and written out from it every megabyte; a
      // line that needs its values cleaned is made apart and copied in (it is not longer than
      // the plain one would be).
      std::string block(kFlushBytes + plainLines.longest() + kStepRoom, '\0');
      char* const start = block.data();
      char* to = start;
      if (buffer.size() <= kFlushBytes) {  // the header line
        to = std::copy(buffer.begin(), buffer.end(), to);
        buffer.clear();
      } else {
        flush();
      }
      std::string cleaned;
      auto cleanLine = [&](const char* record, char* at) {
        cleaned.clear();
        recordLine(record, false, cleaned);
        return std::copy(cleaned.begin(), cleaned.end(), at);
      };
      cancelled = !readRecords(*area, total, [&](const char* records, std::size_t count) {
        for (std::size_t i = 0; i < count;) {
          if (!goOn()) return false;
          const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(quietAfter() + 1, count - i));
          done += run - 1;  // goOn would have let each of them by
          for (const char* record = records + i * length; record != records + (i + run) * length;
               record += length) {
            if (record[0] == '*' && hideDeleted) continue;
            char* end = plainLines.line(record, to);
            to = end != nullptr ? end : cleanLine(record, to);
            if (to - start >= static_cast<std::ptrdiff_t>(kFlushBytes)) {
              if (written)
                written = output->write(std::string_view(start, static_cast<std::size_t>(to - start)));
              to = start;
            }
          }
          i += run;
        }
        return true;
      });
      if (written) written = output->write(std::string_view(start, static_cast<std::size_t>(to - start)));
    } else {
      cancelled = !readRecords(*area, total, [&](const char* records, std::size_t count) {
        for (const char* record = records; record != records + count * length; record += length) {
          if (!goOn()) return false;
          if (record[0] == '*' && hideDeleted) continue;
          recordLine(record, holdsNeither(std::string_view(record, length), '"', sepFirst), buffer);
          if (buffer.size() >= kFlushBytes) flush();
        }
        return true;
      });
    }
  } else {
    for (; !area->eof(); area->skip(1)) {
      if (!goOn()) break;
      if (condition) {
        const rt::Value keep = condition->eval();
        if (!keep.isLogical() || !keep.logical()) continue;
      }
      line([&](int pos) { return area->rawField(pos); }, [&](int pos) { return area->fieldGet(pos); }, false,
           buffer);
      if (buffer.size() >= kFlushBytes) flush();
    }
  }
  flush();
  const rt::Status closed = output->close();
  if (written && !closed) written = closed;
  if (!written) {
    ui::alertBox(rt::Value("Não foi possível gravar o arquivo;"_cp850.str() + file + ";dos error " +
                           std::to_string(written.osCode())));
    return finish(false);
  }
  return finish(!cancelled);
}

namespace {

std::vector<std::string> textList(const rt::Value& v) {
  std::vector<std::string> out;
  if (v.isArray())
    for (const rt::Value& e : v.arr()) out.push_back(e.textOr(""));
  return out;
}

rt::Value dbfCsvRoutine(std::span<rt::Value> args) {
  CsvExportRequest r;
  const rt::Value& table = rt::arg(args, 0);
  if (table.isArray()) {
    if (!table.arr().empty()) r.table = table.arr()[0].textOr("");
    if (table.arr().size() > 1) r.order = table.arr()[1];
  } else {
    r.table = table.textOr("");
  }
  r.file = rt::arg(args, 1).textOr("");
  if (rt::arg(args, 2).isText() && !rt::arg(args, 2).text().empty()) r.separator = rt::arg(args, 2).text();
  r.filter = rt::arg(args, 3).textOr("");
  const rt::Value& message = rt::arg(args, 4);
  if (message.isText())
    r.message = message.text();
  else if (message.isLogical() && message.logical())
    r.message = "";
  r.noHeader = rt::arg(args, 5).isLogical() && rt::arg(args, 5).logical();
  if (rt::arg(args, 6).isArray())
    for (const rt::Value& h : rt::arg(args, 6).arr())
      r.headers.push_back(h.isText() ? std::optional<std::string>(h.text()) : std::nullopt);
  r.quoteMemos = rt::arg(args, 7).isLogical() && rt::arg(args, 7).logical();
  r.skip = textList(rt::arg(args, 8));
  exportCsv(r);
  return {};
}

const rt::RoutineRegistration kRegistration{{"_DBFCSV", dbfCsvRoutine}};

}  // namespace

}  // namespace transfer
