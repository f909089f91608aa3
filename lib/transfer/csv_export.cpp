#include "lib/transfer/csv_export.h"

#include <algorithm>

#include "lib/tables/table_open.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/os/output_file.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace transfer {

namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
constexpr std::string_view kAlias = "DbfCsv";
// The keyboard is looked at every so many records (an Esc waits at most that long).
constexpr std::uint64_t kKeyCheckEvery = 512;

std::string withoutDbf(std::string name) {
  name = rt::alltrim(name);
  if (name.size() >= 4 && rt::upper(name.substr(name.size() - 4)) == ".DBF") name.resize(name.size() - 4);
  return name;
}

// Removes every occurrence of the separator text and every double quote, then trims.
void cleanInto(std::string_view value, std::string_view separator, std::string& out) {
  std::string s;
  s.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    if (!separator.empty() && value.substr(i, separator.size()) == separator) {
      i += separator.size();
      continue;
    }
    if (value[i] != '"') s += value[i];
    ++i;
  }
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return;
  std::size_t e = s.find_last_not_of(' ');
  out.append(s, b, e - b + 1);
}

struct FieldOut {
  int pos;
  char type;
  bool quoted;
  bool last;  // the table's last field
};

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
  const bool openedHere = tables::openIfClosed(table, options);
  ts::WorkArea* area = store.area(store.areaOf(kAlias));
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
    const bool skipped = std::any_of(request.skip.begin(), request.skip.end(),
                                     [&](const std::string& s) { return rt::upper(rt::alltrim(s)) == f.name; });
    if (skipped) continue;
    columns.push_back({static_cast<int>(i + 1), f.type, f.type == 'C' || (f.type == 'M' && request.quoteMemos),
                       i + 1 == fields.size()});
  }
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
  for (; !area->eof(); area->skip(1)) {
    ++done;
    if (message) {
      const int percent = total == 0 ? 100 : static_cast<int>(std::min(done, total) * 100 / total);
      if (percent != shownPercent) {
        shownPercent = percent;
        ui::messageLine(*message + " " + std::to_string(percent) + "%");
      }
    }
    if (done % kKeyCheckEvery == 1 && screen.inkey() == scr::key::kEsc &&
        ui::alertBox(rt::Value("Deseja realmente cancelar este procedimento ?"), {"Não"_cp850.str(), "Sim"}) == 2) {
      screen.write(std::min(screen.row() + 1, screen.maxRow()), 0, "Cancelado pelo usuario");
      cancelled = true;
      break;
    }
    if (condition) {
      const rt::Value keep = condition->eval();
      if (!keep.isLogical() || !keep.logical()) continue;
    }
    for (const FieldOut& c : columns) {
      if (c.quoted) buffer += '"';
      if (c.type == 'C') cleanInto(area->rawField(c.pos), sep, buffer);
      else cleanInto(text::valueToText(area->fieldGet(c.pos)), sep, buffer);
      if (c.quoted) buffer += '"';
      if (!c.last) buffer += sep;
    }
    buffer += "\r\n";
    if (buffer.size() >= kFlushBytes) flush();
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
  if (message.isText()) r.message = message.text();
  else if (message.isLogical() && message.logical()) r.message = "";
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
