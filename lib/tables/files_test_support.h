// Test helpers of the table-opening and file tests: a data folder of its own, a screen whose
// keyboard waits really wait (so a second process can act meanwhile) and that notes what was on
// screen during each wait, an error handler that records and lets failures pass softly, and a
// second process that holds a table.
// Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/error.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace tables::testing {

// A screen whose waits take real time; each wait records its time-out and the screen text.
class WaitingScreen {
 public:
  WaitingScreen() {
    auto input = [this](std::string&, int timeoutMs) {
      waits.push_back(timeoutMs);
      screens.push_back(scr::screen().screenText());
      if (waits.size() == 1 && onFirstWait) onFirstWait();
      if (timeoutMs < 0) return scr::ReadOutcome::EndOfInput;
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return scr::ReadOutcome::TimedOut;
    };
    auto clock = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
    auto ignore = [](std::string_view) {};
    scr::screen().reset(std::make_unique<scr::HeadlessBackend>(input, ignore, ignore, clock, false));
  }
  ~WaitingScreen() { scr::screen().reset(std::make_unique<scr::MemoryBackend>()); }
  bool anyScreenContains(const std::string& text) const {
    for (const std::string& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<int> waits;
  std::vector<std::string> screens;
  // Runs when the program first waits (a second process can let go of a table there, so the
  // test does not depend on how fast this machine is).
  std::function<void()> onFirstWait;
};

// Records every error record and answers "default".
class RecordingHandler {
 public:
  RecordingHandler() {
    previous_ = rt::installErrorHandler([this](rt::ErrorRecord& r) {
      records.push_back(r);
      return rt::HandlerAnswer::fallBack();
    });
  }
  ~RecordingHandler() { rt::installErrorHandler(previous_); }
  std::vector<rt::ErrorRecord> records;

 private:
  rt::ErrorHandler previous_;
};

using testsupport::Holder;

// A data folder with the table RIITEM (CODIGO C 8, QTD N 6, DATA D, OBS M) of five records and
// its index RIITEM.NTX on CODIGO; the working folder for the test's life.
class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::store().closeAll();
    cd_ = std::make_unique<testsupport::ScopedChdir>(dir.path());
    for (const char* v : {"CTRLUSO", "_DELAYOPEN", "CHKINDICE", "DBGLOCK", "ATABELARDD", "CARQSECTMP", "DBUGARQTMP"})
      rt::variables().erase(v);
    ASSERT_TRUE(ts::store().create("RIITEM", {{"CODIGO", 'C', 8, 0}, {"QTD", 'N', 6, 0}, {"DATA", 'D', 8, 0}}));
    ASSERT_TRUE(ts::store().open({"RIITEM", "", ts::OpenMode::Exclusive}));
    ts::WorkArea* a = ts::store().currentArea();
    const char* codes[] = {"E", "B", "D", "A", "C"};
    for (int i = 0; i < 5; ++i) {
      a->appendBlank();
      a->fieldPut("CODIGO", rt::Value(codes[i]));
      a->fieldPut("QTD", rt::Value(i + 1));
    }
    ts::IndexRequest index;
    index.file = "RIITEM";
    index.key = "CODIGO";
    ASSERT_TRUE(a->createIndex(index));
    ts::store().closeAll();
  }
  void TearDown() override {
    ts::store().closeAll();
    cd_.reset();
  }
  testsupport::TempDir dir;
  RecordingHandler handler;

 private:
  std::unique_ptr<testsupport::ScopedChdir> cd_;
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tables::testing
