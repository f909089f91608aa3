// The fixtures of the GERAINDEX tests, shared by their portable cases and by those that need
// POSIX processes or the Linux readers (the *_posix_test.cpp files): a data folder of its own
// with a screen, an error handler that records, and the run-time variables GERAINDEX reads
// cleared around each case. Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lib/tables/files_test_support.h"
#include "lib/tables/index_generation.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace tables::testing {

inline const std::vector<IndexDefinition> kItemIndexes{{"RIITEM", "PRODUTO", "Por produto"},
                                                       {"RIITEM2", "DTOS(DATA)+PRODUTO", "Por data"}};

class IndexGeneration : public ::testing::Test {
 protected:
  explicit IndexGeneration(std::string keys = "") : folder_(std::move(keys)) {
    ts::store().closeAll();
    for (const char* v : {"_EXCL_INDEX", "NTOTARQS", "NCONTARQ", "LNTXPROG", "APAGAINDICE", "NCOMPLETE",
                          "NPERCENT", "CARQSECTMP", "ATABELARDD"})
      rt::variables().erase(v);
  }
  ~IndexGeneration() override {
    ts::store().closeAll();
    for (const char* v : {"_EXCL_INDEX", "NTOTARQS", "NCONTARQ", "LNTXPROG"}) rt::variables().erase(v);
  }
  std::string path(const std::string& name) const { return folder_.path(name); }
  ui::testing::ScreenFixture& screen() { return folder_.screen(); }
  static std::string blanks(std::size_t n) { return std::string(n, ' '); }

  RecordingHandler handler_;
  ui::testing::DialogFolderFixture folder_;
};

// The packing tests' folder.
class PackFolder : public ::testing::Test {
 protected:
  PackFolder() {
    ts::store().closeAll();
    for (const char* v : {"_EXCL_INDEX", "NTOTARQS", "NCONTARQ", "LNTXPROG", "CARQSECTMP"})
      rt::variables().erase(v);
  }
  ~PackFolder() override { ts::store().closeAll(); }
  std::string path(const std::string& name) const { return folder_.path(name); }

  RecordingHandler handler_;
  ui::testing::DialogFolderFixture folder_;
};

}  // namespace tables::testing
