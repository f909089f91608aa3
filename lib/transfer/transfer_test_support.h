// Test helpers of the import and export tests: a working folder of their own with a headless
// screen and an error handler that records, files written as bytes, and the independent
// readers (python3-dbfread for tables, Python's csv module for CSV files).
// Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/tables/files_test_support.h"
#include "lib/tables/index_test_support.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace transfer::testing {

namespace fs = std::filesystem;

class TransferFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::store().closeAll();
    cd_ = std::make_unique<testsupport::ScopedChdir>(dir.path());
    for (const char* v : {"_CSVWIDTH", "_CabecCSV", "CCORAVISO", "LCONFCOR", "CARQSECTMP", "TEMPMEM"})
      rt::variables().erase(v);
  }
  void TearDown() override {
    ts::store().closeAll();
    cd_.reset();
  }
  // A fresh screen whose keyboard holds `keys`; the snapshot key keeps what a dialog shows.
  ui::testing::ScreenFixture& screen(std::string keys = "") {
    screen_.reset();  // its end resets the screen: before the new one is made
    screen_ = std::make_unique<ui::testing::ScreenFixture>(std::move(keys));
    screen_->snapshotOnKey();
    return *screen_;
  }
  void write(const std::string& name, const std::string& bytes) { testsupport::writeFile(dir / name, bytes); }
  // Names of the files in the folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::TempDir dir;
  tables::testing::RecordingHandler handler;

 private:
  std::unique_ptr<testsupport::ScopedChdir> cd_;
  std::unique_ptr<ui::testing::ScreenFixture> screen_;
};

// The table as python3-dbfread reads it, texts decoded by the table's code-page mark: the
// structure line, then one JSON line per record.
inline std::vector<std::string> readBack(const std::string& table) {
  const std::string out =
      tables::testing::runCommand("/usr/bin/python3 " + testsupport::sourceDir() +
                                  "/tests/tools/dbf_tool.py dump-by-mark '" + table + "' 2>&1");
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    result.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// One record line of readBack: {"deleted": false, "values": {...}} with the values given as
// a JSON object text.
inline std::string record(const std::string& values) {
  return "{\"deleted\": false, \"values\": " + values + "}";
}

}  // namespace transfer::testing
