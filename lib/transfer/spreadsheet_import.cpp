#include "lib/transfer/spreadsheet_import.h"

#include <algorithm>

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
#include "platform/screen/screen.h"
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

rt::Value importSpreadsheet(const SpreadsheetImportRequest& request) {
  RT_FRAME("HBCFGCRV", "_XLSDBF");
  scr::Screen& screen = scr::screen();
  ui::messageLine("Iniciando MS-Excel...");
  const std::string path = os::findCase(rt::alltrim(request.file));
  ui::messageLine("Abrindo planilha...");
  WorkbookRead read = readActiveSheet(path);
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
      ui::alertBox(rt::Value("Não foi possível abrir a planilha;"_cp850.str() + rt::alltrim(request.file) +
                             ";" + rt::utf8ToCp850(read.detail)));
      return {};
  }
  const SheetCells& sheet = read.sheet;
  const int columns = std::min(sheet.columns, kMaxColumns);
  const int watched = std::min(columns, kColumnsThatEndTheSheet);

  rt::Value headers = rt::Value::array();
  std::vector<std::string> titles;
  std::vector<std::size_t> widths;
  std::vector<std::vector<std::string>> data;
  const int first = std::max(1, request.firstRow);
  for (int row = first;; ++row) {
    bool any = false;
    for (int c = 1; c <= watched && !any; ++c) any = !sheet.text(row, c).empty();
    if (!any) break;
    ui::messageLine("Recuperando dados da planilha, Linha: " + std::to_string(row));
    std::vector<std::string> values;
    for (int c = 1; c <= columns; ++c) values.push_back(cellText(sheet.text(row, c)));
    if (row == first) {
      for (const std::string& t : values) headers.arr().push_back(rt::Value(t));
      titles = values;
      widths.assign(values.size(), kStartWidth);
    } else {
      for (std::size_t i = 0; i < values.size(); ++i) widths[i] = std::max(widths[i], values[i].size());
      data.push_back(std::move(values));
    }
  }
  rt::variables().set("_CabecCSV", headers);

  if (request.rows.isArray()) {
    rt::Array& list = request.rows.arr();
    list.clear();
    for (const auto& values : data) {
      rt::Value r = rt::Value::array();
      for (const std::string& v : values) r.arr().push_back(rt::Value(v));
      list.push_back(r);
    }
    return {};
  }

  const std::vector<std::string> names = spreadsheetFieldNames(titles);
  rt::Value structure = rt::Value::array();
  std::size_t recordLength = 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    structure.arr().push_back(rt::list(names[i], "C", static_cast<long long>(widths[i]), 0));
    recordLength += widths[i];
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
  for (const auto& values : data) {
    ui::ProgressRequest bar;
    bar.current = ++done;
    bar.total = static_cast<long long>(data.size());
    ui::progressBar(bar);
    if (!area->appendBlank()) break;
    for (std::size_t i = 0; i < values.size() && i < names.size(); ++i)
      if (!values[i].empty()) area->putRawField(static_cast<int>(i + 1), values[i]);
  }
  area->goTop();
  (void)screen;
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
