#include "lib/transfer/ods_reader.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "lib/transfer/xml_parts.h"

namespace transfer {

namespace {

// Largest part read from a workbook: a hostile archive cannot make the import take all memory.
constexpr std::uint64_t kMaxPartBytes = std::uint64_t{1} << 30;
constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";
// Blanks one text:s may stand for, and how deep the spans of a paragraph are followed.
constexpr long kMaxBlanks = 1024;
constexpr int kMaxTextDepth = 32;
// How deep groups of rows (header rows, row groups) are followed.
constexpr int kMaxGroupDepth = 16;

WorkbookRead failed(WorkbookProblem problem, std::string detail) {
  WorkbookRead r;
  r.problem = problem;
  r.detail = std::move(detail);
  return r;
}

// A repeat count: 1 when absent; 0 for a value that is no positive number.
long repeat(XmlNode n, const char* name) {
  if (!hasAttr(n, name)) return 1;
  const std::string v = attr(n, name);
  char* end = nullptr;
  const long count = std::strtol(v.c_str(), &end, 10);
  return end == v.c_str() || *end != '\0' || count < 1 ? 0 : count;
}

// The text a paragraph shows: its text, a blank for each one text:s counts, tabs and line
// breaks, what its spans and links hold; notes and comments show nothing.
void paragraphText(XmlNode n, int depth, std::string& out) {
  for (const os::XmlChild& item : n->children) {
    XmlNode c = item.element.get();
    if (!item.isElement()) {
      out += item.text;
    } else if (named(c, "s")) {
      const long count = hasAttr(c, "c") ? std::strtol(attr(c, "c").c_str(), nullptr, 10) : 1;
      out.append(static_cast<std::size_t>(std::clamp(count, 0L, kMaxBlanks)), ' ');
    } else if (named(c, "tab")) {
      out += '\t';
    } else if (named(c, "line-break")) {
      out += '\n';
    } else if (named(c, "note") || named(c, "annotation")) {
      continue;
    } else if (depth < kMaxTextDepth) {
      paragraphText(c, depth + 1, out);
    }
  }
}

// The displayed text of a cell: its paragraphs, joined by line feeds.
std::string cellText(XmlNode cell) {
  std::string text;
  bool first = true;
  for (const os::XmlChild& item : cell->children) {
    XmlNode c = item.element.get();
    if (!named(c, "p") && !named(c, "h")) continue;
    if (!first) text += '\n';
    first = false;
    paragraphText(c, 0, text);
  }
  return text;
}

// One reading of the table's rows, handing each to the visitor.
class SheetReader {
 public:
  explicit SheetReader(const std::function<bool(const SheetRow&)>& visit) : visit_(visit) {}

  // False when the sheet is damaged or repeats more than the limits allow (`problem_` says), or
  // when the visitor stopped the read (`stopped_`).
  bool rows(XmlNode parent, int depth) {
    for (const os::XmlChild& item : parent->children) {
      XmlNode n = item.element.get();
      if (named(n, "table-row")) {
        if (!row(n)) return false;
      } else if (named(n, "table-header-rows") || named(n, "table-rows") || named(n, "table-row-group")) {
        if (depth >= kMaxGroupDepth) return fail("a planilha está danificada");
        if (!rows(n, depth + 1)) return false;
      }
    }
    return true;
  }

  const std::string& problem() const { return problem_; }
  bool stopped() const { return stopped_; }

 private:
  bool fail(std::string why) {
    problem_ = std::move(why);
    return false;
  }

  bool row(XmlNode r) {
    const long times = repeat(r, "number-rows-repeated");
    if (times == 0) return fail("a planilha está danificada");
    // The cells of the row once: column -> text, the empty ones only counted.
    std::vector<std::pair<int, std::string>> texts;
    long column = 0;
    int highest = 0;
    for (const os::XmlChild& item : r->children) {
      XmlNode c = item.element.get();
      const bool covered = named(c, "covered-table-cell");
      if (!covered && !named(c, "table-cell")) continue;
      const long span = repeat(c, "number-columns-repeated");
      if (span == 0) return fail("a planilha está danificada");
      std::string text = covered ? std::string() : cellText(c);
      if (!text.empty()) {
        for (long i = 1; i <= span && column + i <= kOdsStoredColumns; ++i)
          texts.emplace_back(static_cast<int>(column + i), text);
        highest = static_cast<int>(std::min<long>(column + span, kOdsMaxColumns));
      }
      column = std::min<long>(column + span, kOdsMaxColumns);
    }
    if (texts.empty() && highest == 0) {  // an empty row (or rows): only counted
      row_ = std::min<long>(row_ + times, kOdsMaxRows);
      return true;
    }
    // Rows past the last a sheet has are no part of it; the cells are counted before any is
    // stored, so a hostile repeat is refused before it takes memory.
    const long copies = std::min<long>(times, kOdsMaxRows - row_);
    stored_ += texts.size() * static_cast<std::uint64_t>(copies);
    repeated_ += texts.size() * static_cast<std::uint64_t>(copies - 1);
    if (stored_ > kOdsMaxStoredCells || repeated_ > kOdsMaxRepeatedCells)
      return fail("a planilha repete mais células do que se pode ler");
    current_.cells.clear();
    for (const auto& [col, text] : texts) current_.cells[col] = text;
    current_.lastColumn = highest;
    for (long i = 0; i < copies; ++i) {
      current_.number = static_cast<int>(++row_);
      if (!visit_(current_)) {
        stopped_ = true;
        return false;
      }
    }
    return true;
  }

  const std::function<bool(const SheetRow&)>& visit_;
  SheetRow current_;  // the row handed on, its copies too
  bool stopped_ = false;
  long row_ = 0;
  std::uint64_t stored_ = 0;
  std::uint64_t repeated_ = 0;  // of those, the copies a row's repeat made
  std::string problem_;
};

// The name of the sheet last shown, as the view settings keep it ("" when they do not).
std::string activeSheetName(const os::ZipReader& zip) {
  if (!zip.has("settings.xml")) return "";
  auto bytes = zip.read("settings.xml", kMaxPartBytes);
  XmlDoc doc;
  if (!bytes || !parse(bytes.value(), doc)) return "";
  // config:config-item config:name="ActiveTable", anywhere under the view settings.
  std::vector<std::pair<XmlNode, int>> stack{{doc.root.get(), 0}};
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    if (named(n, "config-item") && attr(n, "name") == "ActiveTable") return content(n);
    if (depth < kMaxGroupDepth)
      for (const os::XmlChild& c : n->children)
        if (c.isElement()) stack.emplace_back(c.element.get(), depth + 1);
  }
  return "";
}

// A password-protected document keeps its parts encrypted and says so in its manifest.
bool encrypted(const os::ZipReader& zip) {
  if (!zip.has("META-INF/manifest.xml")) return false;
  auto bytes = zip.read("META-INF/manifest.xml", kMaxPartBytes);
  return bytes && bytes.value().find("encryption-data") != std::string::npos;
}

}  // namespace

bool isOdsArchive(const os::ZipReader& zip) {
  if (!zip.has("mimetype")) return false;
  auto type = zip.read("mimetype", 256);
  return type && type.value() == kOdsMimeType;
}

namespace {

// The content part held whole (its cells are walked again for each reading of the rows).
class OdsSheet : public SheetSource {
 public:
  OdsSheet(std::unique_ptr<XmlDoc> doc, XmlNode table) : doc_(std::move(doc)), table_(table) {}

  bool readRows(const std::function<bool(const SheetRow&)>& visit) override {
    SheetReader reader(visit);
    if (!reader.rows(table_, 0) && !reader.stopped()) return fail(reader.problem());
    return true;
  }

 private:
  std::unique_ptr<XmlDoc> doc_;
  XmlNode table_;
};

}  // namespace

WorkbookRead openOdsActiveSheet(os::ZipReader zip) {
  if (encrypted(zip)) return failed(WorkbookProblem::Encrypted, "a planilha está protegida por senha");
  auto damaged = [] { return failed(WorkbookProblem::Damaged, "a planilha está danificada"); };
  auto bytes = zip.read("content.xml", kMaxPartBytes);
  auto doc = std::make_unique<XmlDoc>();
  if (!bytes || !parse(bytes.value(), *doc)) return damaged();
  bytes = std::string();
  XmlNode spreadsheet = child(child(doc->root.get(), "body"), "spreadsheet");
  if (spreadsheet == nullptr) return damaged();
  const std::string active = activeSheetName(zip);
  XmlNode table = nullptr;
  for (const os::XmlChild& item : spreadsheet->children) {
    XmlNode t = item.element.get();
    if (!named(t, "table")) continue;
    if (table == nullptr) table = t;  // the first, unless the settings name another
    if (!active.empty() && attr(t, "name") == active) {
      table = t;
      break;
    }
  }
  if (table == nullptr) return damaged();
  WorkbookRead out;
  out.sheet = std::make_unique<OdsSheet>(std::move(doc), table);
  return out;
}

}  // namespace transfer
