#include "lib/transfer/xlsx_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/transfer/cell_format.h"
#include "lib/transfer/ods_reader.h"
#include "lib/transfer/xml_parts.h"
#include "platform/os/files.h"
#include "platform/os/zip_reader.h"

namespace transfer {

namespace {

// Largest part read from a workbook: a hostile archive cannot make the import take all memory.
// The sheet streams, and is bounded only so a hostile archive cannot keep the import reading.
constexpr std::uint64_t kMaxPartBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxSheetBytes = std::uint64_t{1} << 36;
// The shared strings are held whole (cells name them by number): their texts are bounded.
constexpr std::uint64_t kMaxSharedBytes = std::uint64_t{1} << 30;
// What one held string costs beside its text, counted against that bound.
constexpr std::uint64_t kSharedItemCost = sizeof(std::string);
constexpr const char* kDamaged = "a planilha está danificada";
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The text of a string item: its <t>, or the <t> of each rich-text run (phonetic runs left out).
std::string stringItem(XmlNode si) {
  std::string s;
  for (const os::XmlChild& item : si->children) {
    XmlNode c = item.element.get();
    if (named(c, "t"))
      s += content(c);
    else if (named(c, "r"))
      if (XmlNode t = child(c, "t")) s += content(t);
  }
  return s;
}

// "BC12" -> column 55, row 12; false when it is no cell reference.
bool cellReference(const std::string& ref, int& column, int& row) {
  std::size_t i = 0;
  column = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column < 100000)
    column = column * 26 + (ref[i++] - 'A' + 1);
  if (column == 0 || i == ref.size()) return false;
  row = std::atoi(ref.c_str() + i);
  return row > 0;
}

// A relationship target made a part name: relative to the folder of the part that names it,
// or from the archive's root when it begins with "/".
std::string resolved(const std::string& folder, const std::string& target) {
  std::string path = target.starts_with("/") ? target.substr(1) : folder + target;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string piece = path.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

WorkbookRead failed(WorkbookProblem problem, std::string detail) {
  WorkbookRead r;
  r.problem = problem;
  r.detail = std::move(detail);
  return r;
}

// A compound document (the container of legacy workbooks and of encrypted new ones).
WorkbookRead compoundDocument(std::string_view path) {
  auto file = os::File::open(path, os::Access::Read);
  std::string head(std::size_t{1} << 20, '\0');
  std::size_t n = 0;
  if (file)
    if (auto got = file->readAt(0, head.data(), head.size())) n = got.value();
  head.resize(n);
  static const std::string kEncrypted = [] {
    std::string s;
    for (char c : std::string("EncryptedPackage")) s += c, s += '\0';
    return s;
  }();
  if (head.find(kEncrypted) != std::string::npos)
    return failed(WorkbookProblem::Encrypted, "a planilha está protegida por senha");
  return failed(WorkbookProblem::Legacy, "planilhas no formato antigo do Excel (.xls) não são lidas");
}

// The cells of the sheet part, streamed row by row each time they are read.
class XlsxSheet : public SheetSource {
 public:
  XlsxSheet(os::ZipReader zip, std::string part, std::vector<std::string> shared,
            std::vector<std::string> styleFormats, bool date1904)
      : zip_(std::move(zip)), part_(std::move(part)), shared_(std::move(shared)), date1904_(date1904) {
    for (const std::string& code : styleFormats) styleFormats_.emplace_back(code);
  }

  bool readRows(const std::function<bool(const SheetRow&)>& visit) override {
    auto stream = zip_.stream(part_, kMaxSheetBytes);
    if (!stream) return fail(kDamaged);
    int rowNumber = 0;
    bool damaged = false;
    SheetRow row;
    const bool read = streamElements(stream.value(), 2, "sheetData", "row", [&](XmlNode r) {
      const std::string number = attr(r, "r");
      const int previous = rowNumber;
      rowNumber = number.empty() ? rowNumber + 1 : std::atoi(number.c_str());
      // Rows come in ascending order (the row read is handed on at once, never gathered).
      if (rowNumber <= 0 || rowNumber <= previous || !cells(r, row)) {
        damaged = true;
        return false;
      }
      if (row.cells.empty()) return true;
      row.number = rowNumber;
      return visit(row);
    });
    if (!read || damaged) return fail(kDamaged);
    return true;
  }

 private:
  // The cells of a row element into `row`; false when one is damaged.
  bool cells(XmlNode row, SheetRow& out) const {
    out.cells.clear();
    out.lastColumn = 0;
    int columnNumber = 0;
    for (const os::XmlChild& item : row->children) {
      XmlNode c = item.element.get();
      if (!named(c, "c")) continue;
      int column = columnNumber + 1, ignoredRow = 0;
      const std::string ref = attr(c, "r");
      if (!ref.empty() && !cellReference(ref, column, ignoredRow)) return false;
      columnNumber = column;
      const std::string type = attr(c, "t");
      XmlNode v = child(c, "v");
      std::string text;
      if (type == "inlineStr") {
        if (XmlNode is = child(c, "is")) text = stringItem(is);
      } else if (v == nullptr) {
        continue;
      } else if (type == "s") {
        const long index = std::strtol(content(v).c_str(), nullptr, 10);
        if (index < 0 || static_cast<std::size_t>(index) >= shared_.size()) return false;
        text = shared_[static_cast<std::size_t>(index)];
      } else if (type == "str" || type == "e") {
        text = content(v);
      } else if (type == "b") {
        text = content(v) == "1" ? "VERDADEIRO" : "FALSO";
      } else {
        const std::string number = content(v);
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (end == number.c_str()) return false;
        const std::string style = attr(c, "s");
        const std::size_t s = style.empty() ? 0 : static_cast<std::size_t>(std::atoi(style.c_str()));
        text = (s < styleFormats_.size() ? styleFormats_[s] : general_).text(value, date1904_);
      }
      out.cells[column] = std::move(text);
      out.lastColumn = std::max(out.lastColumn, column);
    }
    return true;
  }

  os::ZipReader zip_;
  std::string part_;
  std::vector<std::string> shared_;
  std::vector<CellFormat> styleFormats_;  // each cell style's number format, read once
  const CellFormat general_{"General"};   // for a cell of a style the workbook does not have
  bool date1904_;
};

// The shared strings table, streamed (its part may be large; only the texts are kept).
bool readSharedStrings(const os::ZipReader& zip, std::vector<std::string>& shared) {
  auto stream = zip.stream("xl/sharedStrings.xml", kMaxPartBytes);
  if (!stream) return false;
  std::uint64_t held = 0;
  bool over = false;
  const bool read = streamElements(stream.value(), 1, nullptr, "si", [&](XmlNode si) {
    shared.push_back(stringItem(si));
    held += shared.back().size() + kSharedItemCost;
    over = held > kMaxSharedBytes;
    return !over;
  });
  return read && !over;
}

}  // namespace

const std::string& SheetRow::text(int column) const {
  static const std::string kNone;
  auto c = cells.find(column);
  return c == cells.end() ? kNone : c->second;
}

WorkbookRead openActiveSheet(std::string_view path) {
  {
    auto file = os::File::open(path, os::Access::Read);
    if (!file) return failed(WorkbookProblem::Missing, "arquivo não encontrado");
    unsigned char signature[8] = {};
    auto got = file->readAt(0, signature, sizeof signature);
    if (got && got.value() == sizeof signature && std::memcmp(signature, kCompoundSignature, 8) == 0)
      return compoundDocument(path);
  }
  auto zip = os::ZipReader::open(path);
  if (!zip) return failed(WorkbookProblem::Damaged, "o arquivo não é uma planilha ou está danificado");
  if (isOdsArchive(zip.value())) return openOdsActiveSheet(std::move(zip.value()));
  auto part = [&](const std::string& name, std::string& bytes) {
    auto r = zip->read(name, kMaxPartBytes);
    if (!r) return false;
    bytes = std::move(r.value());
    return true;
  };
  auto damaged = [] { return failed(WorkbookProblem::Damaged, kDamaged); };
  std::string bytes;
  XmlDoc workbook, rels;
  if (!part("xl/workbook.xml", bytes) || !parse(bytes, workbook)) return damaged();
  if (!part("xl/_rels/workbook.xml.rels", bytes) || !parse(bytes, rels)) return damaged();
  XmlNode root = workbook.root.get();
  bool date1904 = false;
  if (XmlNode pr = child(root, "workbookPr"))
    date1904 = attr(pr, "date1904") == "1" || attr(pr, "date1904") == "true";
  int active = 0;
  if (XmlNode views = child(root, "bookViews"))
    if (XmlNode view = child(views, "workbookView")) active = std::atoi(attr(view, "activeTab").c_str());
  std::vector<std::string> sheetIds;
  if (XmlNode sheets = child(root, "sheets"))
    for (const os::XmlChild& s : sheets->children)
      if (named(s.element.get(), "sheet")) sheetIds.push_back(attr(s.element.get(), "id"));
  if (sheetIds.empty()) return damaged();
  if (active < 0 || static_cast<std::size_t>(active) >= sheetIds.size()) active = 0;
  std::string sheetPart;
  for (const os::XmlChild& item : rels.root->children) {
    XmlNode r = item.element.get();
    if (named(r, "Relationship") && attr(r, "Id") == sheetIds[static_cast<std::size_t>(active)])
      sheetPart = resolved("xl/", attr(r, "Target"));
  }
  if (sheetPart.empty()) return damaged();

  std::vector<std::string> shared;
  if (zip->has("xl/sharedStrings.xml")) {
    if (!readSharedStrings(zip.value(), shared)) return damaged();
  }
  // The number format of each cell style.
  std::vector<std::string> styleFormats;
  if (zip->has("xl/styles.xml")) {
    XmlDoc doc;
    if (!part("xl/styles.xml", bytes) || !parse(bytes, doc)) return damaged();
    std::map<int, std::string> custom;
    XmlNode styles = doc.root.get();
    if (XmlNode fmts = child(styles, "numFmts"))
      for (const os::XmlChild& item : fmts->children) {
        XmlNode f = item.element.get();
        if (named(f, "numFmt")) custom[std::atoi(attr(f, "numFmtId").c_str())] = attr(f, "formatCode");
      }
    if (XmlNode xfs = child(styles, "cellXfs"))
      for (const os::XmlChild& item : xfs->children) {
        XmlNode xf = item.element.get();
        if (named(xf, "xf")) {
          const int id = std::atoi(attr(xf, "numFmtId").c_str());
          styleFormats.push_back(custom.count(id) ? custom[id] : builtinFormat(id));
        }
      }
  }

  if (!zip->has(sheetPart)) return damaged();
  WorkbookRead out;
  out.sheet = std::make_unique<XlsxSheet>(std::move(zip.value()), std::move(sheetPart), std::move(shared),
                                          std::move(styleFormats), date1904);
  return out;
}

}  // namespace transfer
