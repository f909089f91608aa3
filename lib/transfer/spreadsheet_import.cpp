#include "lib/transfer/spreadsheet_import.h"

#include <algorithm>
#include <functional>

#include "lib/tables/temp_tables.h"
#include "lib/text/accents.h"
#include "lib/transfer/text_encoding.h"
#include "lib/transfer/xlsx_reader.h"
#include "lib/ui/message_box.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace transfer {

namespace {

constexpr int kMaxColumns = 512;
constexpr int kColumnsThatEndTheSheet = 20;
constexpr std::size_t kNameLength = 10;
constexpr int kStartWidth = 10;
constexpr std::size_t kMaxRecordLength = 65535;

// Characters a cell text loses: control bytes a spreadsheet leaves in cells and the code
// points Windows-1252 leaves undefined, and the no-break blank.
bool dropped(char32_t cp) {
  switch (cp) {
    case 0x01:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
    case 0xA0:
      return true;
    default:
      return false;
  }
}

// A displayed text (UTF-8) as the table stores it: code page 850, cleaned, trimmed.
std::string cellText(const std::string& utf8) {
  std::string kept;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::size_t len = c < 0x80             ? 1
                      : (c & 0xE0) == 0xC0 ? 2
                      : (c & 0xF0) == 0xE0 ? 3
                      : (c & 0xF8) == 0xF0 ? 4
                                           : 1;
    if (i + len > utf8.size()) len = 1;
    char32_t cp = c;
    if (len == 2) cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
    if (!dropped(cp)) kept.append(utf8, i, len);
    i += len;
  }
  std::string cp850;
  Cp850Decoder(TextEncoding::Utf8).decode(kept, cp850);
  return rt::alltrim(cp850);
}

std::string withoutNameCharacters(const std::string& text) {
  static constexpr std::string_view kRemoved = " ()[]<>\\/$&*%#@.";
  std::string out;
  for (char c : text)
    if (kRemoved.find(c) == std::string_view::npos) out += c;
  return out;
}

bool validName(const std::string& name) {
  if (name.empty() || !(name[0] >= 'A' && name[0] <= 'Z')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

}  // namespace

std::vector<std::string> spreadsheetFieldNames(const std::vector<std::string>& titles) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // The titles are already code page 850: removing the accents is all that is left to do.
    std::string name = rt::upper(withoutNameCharacters(text::convertAccents(titles[i], 1)));
    if (!validName(name)) name = "COLUNA" + std::to_string(i + 1);
    if (name.size() > kNameLength) name.resize(kNameLength);
    const std::string base = name;
    for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
      const std::string number = std::to_string(n);
      name = base.substr(0, kNameLength - std::min(kNameLength, number.size())) + number;
    }
    names.push_back(name);
  }
  return names;
}

namespace {

// What the first reading of the sheet learns: its columns, the first row's texts, each
// column's width and the last data row, so the second reading can write the rows as they come.
struct SheetShape {
  int columns = 0;                  // the highest column holding a cell, at most kMaxColumns
  std::vector<std::string> titles;  // code page 850, one per column up to kMaxColumns
  std::vector<std::size_t> widths;
  int lastRow = 0;  // the last row read (the first row when no data row follows)
  long long dataRows = 0;
};

// The row's texts as the table stores them, one per column.
std::vector<std::string> rowTexts(const SheetRow& row, int columns) {
  std::vector<std::string> values(static_cast<std::size_t>(columns));
  for (const auto& [column, text] : row.cells)
    if (column <= columns) values[static_cast<std::size_t>(column - 1)] = cellText(text);
  return values;
}

// The rows read run from the first while one of the first columns of each holds a text; the
// columns are counted over the whole sheet.
bool learnShape(SheetSource& sheet, int first, SheetShape& shape) {
  int highest = 0;
  int expected = first;  // the row that must come next for the reading to go on
  bool ended = false;
  const bool read = sheet.readRows([&](const SheetRow& row) {
    highest = std::max(highest, row.lastColumn);
    if (ended || row.number < first) return true;
    bool any = row.number == expected;
    if (any) {
      any = false;
      for (int c = 1; c <= kColumnsThatEndTheSheet && !any; ++c) any = !row.text(c).empty();
    }
    if (!any) {
      ended = true;
      return true;
    }
    ui::messageLine("Recuperando dados da planilha, Linha: " + std::to_string(row.number));
    const std::vector<std::string> values = rowTexts(row, kMaxColumns);
    if (row.number == first) {
      shape.titles = values;
      shape.widths.assign(values.size(), kStartWidth);
    } else {
      for (std::size_t i = 0; i < values.size(); ++i)
        shape.widths[i] = std::max(shape.widths[i], values[i].size());
      ++shape.dataRows;
    }
    shape.lastRow = row.number;
    ++expected;
    return true;
  });
  if (!read) return false;
  shape.columns = std::min(highest, kMaxColumns);
  shape.titles.resize(shape.lastRow == 0 ? 0 : static_cast<std::size_t>(shape.columns));
  shape.widths.resize(shape.titles.size());
  return true;
}

// The data rows of the second reading, each handed on as its texts.
bool eachDataRow(SheetSource& sheet, int first, const SheetShape& shape,
                 const std::function<void(const std::vector<std::string>&)>& take) {
  return sheet.readRows([&](const SheetRow& row) {
    if (row.number > shape.lastRow) return false;
    if (row.number > first) take(rowTexts(row, shape.columns));
    return true;
  });
}

void alertDamaged(const SpreadsheetImportRequest& request, const std::string& detail) {
  ui::alertBox(rt::Value("Não foi possível abrir a planilha;"_cp850.str() + rt::alltrim(request.file) + ";" +
                         rt::utf8ToCp850(detail)));
}

}  // namespace

rt::Value importSpreadsheet(const SpreadsheetImportRequest& request) {
  RT_FRAME("HBCFGCRV", "_XLSDBF");
  ui::messageLine("Iniciando MS-Excel...");
  const std::string path = os::findCase(rt::alltrim(request.file));
  ui::messageLine("Abrindo planilha...");
  WorkbookRead read = openActiveSheet(path);
  switch (read.problem) {
    case WorkbookProblem::None:
      break;
    case WorkbookProblem::Legacy:
    case WorkbookProblem::Encrypted:
      ui::alertBox(
          rt::Value("Erro! Excel não disponível ["_cp850.str() + rt::utf8ToCp850(read.detail) + "]"));
      return {};
    case WorkbookProblem::Missing:
    case WorkbookProblem::Damaged:
      alertDamaged(request, read.detail);
      return {};
  }
  SheetSource& sheet = *read.sheet;
  const int first = std::max(1, request.firstRow);
  SheetShape shape;
  if (!learnShape(sheet, first, shape)) {
    alertDamaged(request, sheet.problem());
    return {};
  }

  rt::Value headers = rt::Value::array();
  for (const std::string& t : shape.titles) headers.arr().push_back(rt::Value(t));
  rt::variables().set("_CabecCSV", headers);

  if (request.rows.isArray()) {
    rt::Array& list = request.rows.arr();
    list.clear();
    const bool again = eachDataRow(sheet, first, shape, [&](const std::vector<std::string>& values) {
      rt::Value r = rt::Value::array();
      for (const std::string& v : values) r.arr().push_back(rt::Value(v));
      list.push_back(r);
    });
    if (!again) {
      list.clear();
      alertDamaged(request, sheet.problem());
    }
    return {};
  }

  const std::vector<std::string> names = spreadsheetFieldNames(shape.titles);
  rt::Value structure = rt::Value::array();
  std::size_t recordLength = 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    structure.arr().push_back(rt::list(names[i], "C", static_cast<long long>(shape.widths[i]), 0));
    recordLength += shape.widths[i];
  }
  if (names.empty()) structure.arr().push_back(rt::list("COLUNA1", "C", 1, 0));
  if (recordLength > kMaxRecordLength) {
    ui::alertBox(rt::Value("As colunas da planilha "_cp850.str() + rt::alltrim(request.file) +
                           " somam "_cp850.str() + std::to_string(recordLength - 1) +
                           " caracteres;e um registro comporta no máximo "_cp850.str() +
                           std::to_string(kMaxRecordLength - 1) + "."_cp850.str()));
    return {};
  }
  tables::TempTableRequest temp;
  temp.fields = structure;
  temp.inMemory = request.inMemory;
  temp.alias = rt::alltrim(request.alias);
  const std::string alias = tables::createTempTable(temp);
  ts::WorkArea* area = ts::store().currentArea();
  if (alias.empty() || area == nullptr) return {};
  long long done = 0;
  bool appended = true;
  const bool again = eachDataRow(sheet, first, shape, [&](const std::vector<std::string>& values) {
    if (!appended || done == shape.dataRows) return;
    ui::ProgressRequest bar;
    bar.current = ++done;
    bar.total = shape.dataRows;
    ui::progressBar(bar);
    appended = area->appendBlank();
    if (!appended) return;
    for (std::size_t i = 0; i < values.size() && i < names.size(); ++i)
      if (!values[i].empty()) area->putRawField(static_cast<int>(i + 1), values[i]);
  });
  // The file changed between the two readings: the half-written table is not handed on.
  if (!again) {
    ts::store().close();
    alertDamaged(request, sheet.problem());
    return {};
  }
  area->goTop();
  return rt::Value(alias);
}

namespace {

rt::Value xlsDbfRoutine(std::span<rt::Value> args) {
  SpreadsheetImportRequest r;
  r.file = rt::arg(args, 0).textOr("");
  r.alias = rt::arg(args, 2).textOr("");
  if (rt::arg(args, 3).isLogical()) r.inMemory = rt::arg(args, 3).logical();
  if (args.size() > 4 && args[4].isArray()) r.rows = args[4];
  if (rt::arg(args, 5).isNumber()) r.firstRow = static_cast<int>(rt::arg(args, 5).asInt());
  return importSpreadsheet(r);
}

const rt::RoutineRegistration kRegistration{{"_XLSDBF", xlsDbfRoutine}};

}  // namespace

}  // namespace transfer
