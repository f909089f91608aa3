// Test helpers of the browse editor tests: a data folder with a small item table, the file's
// bytes, and the table as python3-dbfread reads it (tests/tools/dbf_tool.py dump).
// Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace tabedit::testing {

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string runCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "<popen failed>";
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (int rc = ::pclose(p); rc != 0) out += "<exit " + std::to_string(rc) + ">";
  return out;
}

// The table's structure line and one JSON line per record, as python3-dbfread reads them.
inline std::vector<std::string> dbfreadDump(const std::string& table) {
  const std::string out =
      runCommand("/usr/bin/python3 " + testsupport::sourceDir() + "/tests/tools/dbf_tool.py dump '" + table + "' 2>&1");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Records every error record and answers "default".
class QuietHandler {
 public:
  QuietHandler() {
    previous_ = rt::installErrorHandler([this](rt::ErrorRecord& r) {
      records.push_back(r);
      return rt::HandlerAnswer::fallBack();
    });
  }
  ~QuietHandler() { rt::installErrorHandler(previous_); }
  std::vector<rt::ErrorRecord> records;

 private:
  rt::ErrorHandler previous_;
};

// A working folder with RIITEM (ITEM C 3, NCM C 8, QTDE N 14.5, DESCRICAO C 20, OBS M) of three
// records, and its index RIITEM.NTX on ITEM when asked.
class ItemFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::store().closeAll();
    cd_ = std::make_unique<testsupport::ScopedChdir>(dir.path());
    for (const char* v : {"CTRLUSO", "_DELAYOPEN", "CHKINDICE", "DBGLOCK", "ATABELARDD"}) rt::variables().erase(v);
    makeItems(false);
  }
  void makeItems(bool indexed) {
    ts::store().closeAll();
    ASSERT_TRUE(ts::store().create("RIITEM.DBF", {{"ITEM", 'C', 3, 0}, {"NCM", 'C', 8, 0}, {"QTDE", 'N', 14, 5},
                                                  {"DESCRICAO", 'C', 20, 0}, {"OBS", 'M', 10, 0}}));
    ASSERT_TRUE(ts::store().open({"RIITEM.DBF", "", ts::OpenMode::Exclusive}));
    ts::WorkArea* a = ts::store().currentArea();
    const char* items[] = {"1", "2", "3"};
    const char* names[] = {"Parafuso", "Porca", "Arruela"};
    for (int i = 0; i < 3; ++i) {
      a->appendBlank();
      a->fieldPut("ITEM", rt::Value(items[i]));
      a->fieldPut("NCM", rt::Value("7318150" + std::to_string(i)));
      a->fieldPut("QTDE", rt::Value(i + 1));
      a->fieldPut("DESCRICAO", rt::Value(names[i]));
    }
    if (indexed) {
      ts::IndexRequest index;
      index.file = "RIITEM";
      index.key = "ITEM";
      ASSERT_TRUE(a->createIndex(index));
    }
    ts::store().closeAll();
  }
  void TearDown() override {
    ts::store().closeAll();
    cd_.reset();
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }

  testsupport::TempDir dir;
  QuietHandler handler;

 private:
  std::unique_ptr<testsupport::ScopedChdir> cd_;
};

}  // namespace tabedit::testing
