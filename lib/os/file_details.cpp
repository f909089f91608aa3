// The file-detail map over the file system and the PE version reader.
#include "lib/os/file_details.h"

#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "lib/files/path_names.h"
#include "lib/text/accents.h"
#include "platform/os/file_attributes.h"
#include "platform/os/file_times.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/pe_version.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

// The columns FGETFILEINFONAME and FGETFILEVERSION walk (column 0 is not looked at).
constexpr int kFirstNamedColumn = 1;
// The highest column fileDetail fills is 271, so this range covers every column it sets except 0.
constexpr int kLastNamedColumn = 349;

// Pads to at least two digits: 5 gives "05", 13 gives "13".
std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The year is not padded: 29 February 2024 at 13:14 gives "29/02/2024 13:14".
std::string dateTimeText(const os::LocalTime& t) {
  return twoDigits(t.day) + "/" + twoDigits(t.month) + "/" + std::to_string(t.year) + " " +
         twoDigits(t.hour) + ":" + twoDigits(t.minute);
}

// The extension after the last dot, upper-cased: "Tabela.dbf" gives "Arquivo DBF". A name with no
// dot, with only a leading dot (".bashrc") or ending in a dot gets plain "Arquivo".
std::string typeText(const std::string& name, bool folder) {
  if (folder) return "Pasta de arquivos";
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "Arquivo";
  return "Arquivo " + rt::upper(name.substr(dot + 1));
}

// The letters always come in the order R, H, S, D, A, so a read-only folder gives "RD". A negative
// value, which means the attributes could not be read, gives "".
std::string attributeText(int attributes) {
  std::string text;
  if (attributes < 0) return text;
  if (attributes & os::kAttrReadOnly) text += 'R';
  if (attributes & os::kAttrHidden) text += 'H';
  if (attributes & os::kAttrSystem) text += 'S';
  if (attributes & os::kAttrFolder) text += 'D';
  if (attributes & os::kAttrArchive) text += 'A';
  return text;
}

// Each column holds a hash with a single title-to-text entry, which is why readers take
// entries().front(). Putting the same column again replaces it.
void put(rt::Hash& map, int column, std::string_view title, std::string text) {
  rt::Value entry = rt::Value::hash();
  entry.hsh().set(rt::Value(title), rt::Value(std::move(text)));
  map.set(rt::Value(column), std::move(entry));
}

// Every present column from first to last, in column order, with its title and text.
void walkColumns(const rt::Value& map,
                 const std::function<void(const std::string&, const rt::Value&)>& visit) {
  if (!map.isHash()) return;
  for (int column = kFirstNamedColumn; column <= kLastNamedColumn; ++column) {
    const rt::Value* entry = map.hsh().find(rt::Value(column));
    // Absent columns and empty entries are skipped, and an entry whose title is not text is never
    // visited.
    if (entry == nullptr || !entry->isHash() || entry->hsh().size() == 0) continue;
    const auto& [title, text] = entry->hsh().entries().front();
    if (title.isText()) visit(title.text(), text);
  }
}

}  // namespace

// Only blanks are removed; other punctuation stays in the key. Comparing keys lets "VERSAO DO
// PRODUTO" match "Versão do produto".
std::string titleKey(std::string_view title) {
  std::string plain = text::convertAccents(text::convertAccents(title, 1), 4);
  std::string key;
  for (char c : rt::upper(plain))
    if (c != ' ') key += c;
  return key;
}

// Below 1024 the exact count is shown. Otherwise the value goes up one unit while it is at least
// 1000, so it is shown below 1000 in every unit except PB.
std::string sizeText(unsigned long long bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Because the limit is 1000 and not 1024, 1024000 bytes is 1000.0 KB, which becomes 0.9766 MB
  // and is shown as "0,97 MB", not as four figures.
  while (value >= 1000.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  // Three figures, cut (not rounded) as the Windows listings do: 1,30 / 22,9 / 532.
  int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
  double scale = decimals == 2 ? 100.0 : decimals == 1 ? 10.0 : 1.0;
  // Truncated toward zero: 1340 bytes is 1.3086 KB, times 100 is 130, which gives "1,30".
  long long cut = static_cast<long long>(value * scale);
  std::string digits = std::to_string(cut);
  if (decimals > 0) {
    while (digits.size() <= static_cast<std::size_t>(decimals)) digits.insert(0, "0");
    digits.insert(digits.size() - decimals, ",");
  }
  return digits + " " + kUnits[unit];
}

// The map is built from the resolved name's times. When they cannot be read, the map is empty. The
// version columns are added only for a file that is not a folder and whose version resource can be
// read.
rt::Value fileDetail(std::string_view pathIn) {
  RT_FRAME("FILE_SYS", "FGETFILEDETAIL");
  rt::Value map = rt::Value::hash();
  const std::string path = files::trueName(pathIn);
  auto facts = os::fileTimes(path);
  if (!facts) return map;
  const os::FileTimes& f = facts.value();
  rt::Hash& m = map.hsh();
  // The name is taken from the path with its case as stored on disk. Trailing slashes are removed,
  // except a lone "/", so the last segment is the name.
  std::string host = os::findCase(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  const std::string name =
      host.substr(host.find_last_of('/') == std::string::npos ? 0 : host.find_last_of('/') + 1);

  put(m, 0, "Nome", name);
  // A folder's size column is present but empty.
  put(m, 1, "Tamanho", f.isFolder ? std::string() : sizeText(f.size));
  put(m, 2, "Tipo", typeText(name, f.isFolder));
  put(m, 3, "Data de modificação"_cp850.str(), dateTimeText(f.modified));
  put(m, 4, "Data de criação"_cp850.str(), f.created ? dateTimeText(*f.created) : std::string());
  put(m, 5, "Data de acesso", dateTimeText(f.accessed));
  put(m, 6, "Atributos", attributeText(os::fileAttributes(host)));
  put(m, 10, "Proprietário"_cp850.str(), f.owner);
  // A folder never gets version columns.
  if (f.isFolder) return map;

  auto version = os::readVersionResource(host);
  if (!version) return map;
  // The resource strings are UTF-8. They are converted to code page 850 to match the titles.
  auto text = [&](std::string_view key) { return rt::utf8ToCp850(version->string(key)); };
  put(m, 25, "Direitos autorais", text("LegalCopyright"));
  put(m, 33, "Empresa", text("CompanyName"));
  put(m, 34, "Descrição do arquivo"_cp850.str(), text("FileDescription"));
  put(m, 156, "Versão do arquivo"_cp850.str(), version->fixedFileVersion);
  put(m, 270, "Nome do produto", text("ProductName"));
  put(m, 271, "Versão do produto"_cp850.str(), rt::utf8ToCp850(version->productVersion()));
  return map;
}

// Builds the whole map, then picks one column. A missing file or a column it lacks gives a nil
// value. Column 0 can be reached here, unlike by title.
rt::Value fileInfo(std::string_view path, int column) {
  RT_FRAME("FILE_SYS", "FGETFILEINFO");
  rt::Value map = fileDetail(path);
  const rt::Value* entry = map.hsh().find(rt::Value(column));
  if (entry == nullptr || !entry->isHash() || entry->hsh().size() == 0) return {};
  return entry->hsh().entries().front().second;
}

// Elements of a list that are not text are ignored. The result starts as the titles argument
// itself, so with no match the caller gets back what it passed, including the same list. Columns
// are walked upward and later matches overwrite earlier ones, so the highest-numbered match wins:
// {"Tamanho","Empresa"} gives Empresa (33 beats 1).
rt::Value fileInfoByName(std::string_view path, const rt::Value& titles) {
  RT_FRAME("FILE_SYS", "FGETFILEINFONAME");
  std::vector<std::string> wanted;
  if (titles.isArray()) {
    for (const rt::Value& t : titles.arr())
      if (t.isText()) wanted.push_back(titleKey(t.text()));
  } else if (titles.isText()) {
    wanted.push_back(titleKey(titles.text()));
  }
  rt::Value result = titles;
  walkColumns(fileDetail(path), [&](const std::string& title, const rt::Value& text) {
    const std::string key = titleKey(title);
    for (const std::string& w : wanted)
      if (w == key) result = text;
  });
  return result;
}

// Only column 271 carries this title, so a file without a readable version resource gives nil.
rt::Value fileVersion(std::string_view path) {
  RT_FRAME("FILE_SYS", "FGETFILEVERSION");
  rt::Value result;
  walkColumns(fileDetail(path), [&](const std::string& title, const rt::Value& text) {
    const std::string key = titleKey(title);
    if (key == "VERSAODOPRODUTO" || key == "PRODUCTVERSION") result = text;
  });
  return result;
}

namespace {

const rt::RoutineRegistration kRoutines{
    {"FGETFILEDETAIL", [](std::span<rt::Value> a) { return fileDetail(rt::arg(a, 0).textOr("")); }},
    {"FGETFILEINFO",
     [](std::span<rt::Value> a) {
       // A missing or non-numeric column gives 0, the Nome column.
       return fileInfo(rt::arg(a, 0).textOr(""), static_cast<int>(rt::arg(a, 1).intOr(0)));
     }},
    {"FGETFILEINFONAME",
     [](std::span<rt::Value> a) { return fileInfoByName(rt::arg(a, 0).textOr(""), rt::arg(a, 1)); }},
    {"FGETFILEVERSION", [](std::span<rt::Value> a) { return fileVersion(rt::arg(a, 0).textOr("")); }},
};

}  // namespace

}  // namespace los
