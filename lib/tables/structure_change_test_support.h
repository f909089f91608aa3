// Shared by the structure change tests (the portable ones and those that need POSIX processes):
// an item table to change, its rows and structure read back, MANUT.LOG's lines, the files of a
// folder. Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/tables/structure_change.h"
#include "lib/tables/table_swap.h"
#include "platform/os/paths.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace tables::swap_testing {

namespace fs = std::filesystem;
using testsupport::readFile;

// A file as MANUT.LOG and the console name it: in its upper-case form, which on Windows is the
// whole path and on Linux the file name alone (the folders keep their case there).
inline std::string logged(const std::string& path) { return os::upperFileName(path); }

// One record as text: deleted mark, then every field's value as text (memos included).
using Row = std::vector<std::string>;

inline std::string valueText(const rt::Value& v) {
  switch (v.kind()) {
    case rt::Kind::Text:
    case rt::Kind::Memo: return rt::rtrim(v.text());
    case rt::Kind::Number: return rt::numberText(v.num().value, 0, v.num().decimals);
    case rt::Kind::Date: return v.date().toDtos();
    case rt::Kind::Logical: return v.logical() ? "T" : "F";
    default: return "?";
  }
}

inline std::vector<Row> readRows(const std::string& path) {
  ts::TableStore& store = ts::store();
  ts::OpenRequest open;
  open.path = path;
  open.alias = "READBACK";
  EXPECT_TRUE(store.open(open)) << path;
  ts::WorkArea* a = store.area(store.areaOf("READBACK"));
  std::vector<Row> rows;
  if (!a) return rows;
  for (a->goTop(); !a->eof(); a->skip(1)) {
    Row r{a->deleted() ? "*" : " "};
    for (int f = 1; f <= a->fieldCount(); ++f) r.push_back(valueText(a->fieldGet(f)));
    rows.push_back(r);
  }
  store.close(a->number());
  return rows;
}

inline ts::TableStructure structureOf(const std::string& path) {
  ts::TableStore& store = ts::store();
  ts::OpenRequest open;
  open.path = path;
  open.alias = "READBACK";
  if (!store.open(open)) return {};
  ts::WorkArea* a = store.area(store.areaOf("READBACK"));
  ts::TableStructure s = a->structure();
  store.close(a->number());
  return s;
}

// An item table: 40 records, every seventh deleted, memos on every fifth.
inline void makeItemTable(const std::string& path, int records = 40) {
  ts::TableStore& store = ts::store();
  ASSERT_TRUE(store.create(path, {{"REGISTRO", 'C', 8, 0},
                                  {"PRODUTO", 'C', 14, 0},
                                  {"QTDE", 'N', 14, 5},
                                  {"VALOR", 'N', 10, 2},
                                  {"DATA", 'D', 8, 0},
                                  {"ATIVO", 'L', 1, 0},
                                  {"OBS", 'M', 10, 0}}));
  ts::OpenRequest open;
  open.path = path;
  open.alias = "MAKE";
  ASSERT_TRUE(store.open(open));
  ts::WorkArea* a = store.area(store.areaOf("MAKE"));
  for (int i = 1; i <= records; ++i) {
    ASSERT_TRUE(a->appendBlank());
    a->fieldPut("REGISTRO", rt::Value(std::to_string(1000 + i)));
    a->fieldPut("PRODUTO", rt::Value("PRODUTO-" + std::to_string(i)));
    a->fieldPut("QTDE", rt::Value::number(i * 1.25, 5));
    a->fieldPut("VALOR", rt::Value::number(i * 3.5, 2));
    a->fieldPut("DATA", rt::Value(rt::Date::fromYmd(2016, 11, 1 + i % 28)));
    a->fieldPut("ATIVO", rt::Value(i % 2 == 0));
    if (i % 5 == 0) a->fieldPut("OBS", rt::Value::memo("Observação "_cp850.str() + std::to_string(i) + "\r\nsegunda linha"));
    if (i % 7 == 0) a->deleteRecord();
  }
  store.close(a->number());
}

inline std::vector<std::string> logLines() {
  std::string text = readFile("MANUT.LOG");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class StructureChange : public ::testing::Test {
 protected:
  void SetUp() override {
    chdir_ = std::make_unique<testsupport::ScopedChdir>(dir_.path());
    auto backend = std::make_unique<scr::MemoryBackend>(keys_);
    backend_ = backend.get();
    scr::screen().reset(std::move(backend));
    ts::store().closeAll();
  }
  void TearDown() override {
    ts::store().closeAll();
    observeSwap({});
    chdir_.reset();
  }
  // Keys the dialogs will read (set before SetUp runs by derived fixtures).
  std::string keys_;
  scr::MemoryBackend* backend_ = nullptr;  // the console lines written
  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::ScopedChdir> chdir_;
  std::string table() const { return (dir_.path() / "RIITEM").string(); }
  std::string tableFile() const { return (dir_.path() / "RIITEM.DBF").string(); }
};

// A rename that fails and is cancelled ("Cancelar" in RENFILE's dialog) leaves the table
// exactly as before.
class StructureChangeCancelled : public StructureChange {
 protected:
  StructureChangeCancelled() { keys_ = "C"; }
};

inline bool widen(const std::string& table, int width, const char* field = "PRODUTO") {
  rt::Value request = rt::list(field, "C", width, 0);
  StructureChangeOptions options;
  options.allowWiden = true;
  return changeStructure(table, request, options);
}

// Every row as before, the widened field's value unchanged once its padding is trimmed.
inline void expectSameRows(const std::vector<Row>& before, const std::vector<Row>& after) {
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << "record " << i + 1;
}

// Every file of the working folder and below, with its bytes (the log and its lock apart).
inline std::map<std::string, std::string> folderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().filename().string().find("MANUT.LOG") == std::string::npos)
      files[fs::relative(e.path(), folder).string()] = readFile(e.path());
  return files;
}

inline void clearFolder(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e.path());
  for (const fs::path& e : entries) fs::remove_all(e);
}

// The failures that reach the error handler while it lives, each answered "default" (the
// operation fails softly), as a user choosing to go on would.
class CollectErrors {
 public:
  CollectErrors()
      : previous_(rt::installErrorHandler([this](rt::ErrorRecord& e) {
          codes.push_back(e.genCode);
          return rt::HandlerAnswer::fallBack();
        })) {}
  ~CollectErrors() { rt::installErrorHandler(previous_); }
  std::vector<int> codes;

 private:
  rt::ErrorHandler previous_;
};

inline void patchFile(const fs::path& file, std::size_t offset, const std::string& bytes) {
  std::string content = readFile(file);
  content.replace(offset, bytes.size(), bytes);
  testsupport::writeFile(file, content);
}

inline std::string u16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string u32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

inline std::vector<std::string> rebuildFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 6 && n.compare(0, 2, "TM") == 0 && isdigit(static_cast<unsigned char>(n[2]))) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline bool logHas(const std::string& line) {
  const std::vector<std::string> lines = logLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace tables::swap_testing
