// Test helper for the dialog tests: a fresh in-memory screen with given keyboard input, the
// dialog variables cleared, and a way to look at the screen while a dialog waits for a key.
// Header only; included by tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace ui::testing {

inline constexpr int kSnapshotKey = '`';  // a key no dialog of these tests reacts to

class ScreenFixture {
 public:
  explicit ScreenFixture(std::string input = "") {
    auto backend = std::make_unique<scr::MemoryBackend>(std::move(input));
    backend_ = backend.get();
    scr::screen().reset(std::move(backend));
    for (const char* name : {"LCONFCOR", "NEWWINDOW", "LROLAGEM", "CCORJAN", "CCORMENU", "CCORAVISO",
                             "CCORALERT", "CCORSAY", "CCORBARRA"}) {
      rt::variables().erase(name);
    }
  }
  ~ScreenFixture() { scr::screen().reset(std::make_unique<scr::MemoryBackend>()); }

  scr::MemoryBackend& backend() { return *backend_; }
  scr::Cell cell(int row, int col) const { return scr::screen().cell(row, col); }
  std::string row(int r) const { return scr::screen().rowText(r); }

  // Fills the whole screen with a pattern of characters and attributes, so that a restore
  // that misses a cell shows.
  void fillPattern() {
    scr::Screen& s = scr::screen();
    for (int r = 0; r <= s.maxRow(); ++r) {
      for (int c = 0; c <= s.maxCol(); ++c) {
        s.putCell(r, c, scr::Cell{static_cast<char>('a' + (r + c) % 26), static_cast<scr::Attr>((r * 3 + c) % 7 + 1)});
      }
    }
  }

  // While a dialog waits, the key kSnapshotKey (put it in the input) copies the screen here.
  void snapshotOnKey() {
    scr::screen().bindKey(kSnapshotKey, [this](int) { snapshot_ = scr::screen().saveAll(); snapshotText_ = scr::screen().screenText(); });
  }
  const std::string& snapshotText() const { return snapshotText_; }
  // The texts inside the dialog frame of the snapshot, one per row, trimmed; the button row is
  // the last one.
  std::vector<std::string> dialogRows() const {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < snapshotText_.size();) {
      std::size_t end = snapshotText_.find("\r\n", start);
      if (end == std::string::npos) end = snapshotText_.size();
      std::string row = snapshotText_.substr(start, end - start);
      std::size_t first = row.find('\xB3'), last = row.rfind('\xB3');
      if (first != std::string::npos && last > first) rows.push_back(rt::alltrim(row.substr(first + 1, last - first - 1)));
      start = end + 2;
    }
    return rows;
  }
  // The cell (row, col) of the snapshot.
  scr::Cell snapshotCell(int row, int col) const {
    std::size_t at = static_cast<std::size_t>(row * scr::kCols + col) * 2;
    if (at + 1 >= snapshot_.size()) return {};
    return scr::Cell{snapshot_[at], static_cast<scr::Attr>(snapshot_[at + 1])};
  }

 private:
  scr::MemoryBackend* backend_;
  std::string snapshot_;
  std::string snapshotText_;
};

// The key that copies the screen while a dialog waits (put it before the answer), as a char.
inline constexpr char kLook = static_cast<char>(kSnapshotKey);

// A temporary working folder for the test's life and a screen fixture that copies itself at
// kLook: the base of the dialog tests of other folders.
class DialogFolderFixture {
 public:
  explicit DialogFolderFixture(std::string keys = "") : chdir_(dir_.path()), screen_(std::move(keys)) {
    screen_.snapshotOnKey();
  }
  const testsupport::TempDir& dir() const { return dir_; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  ScreenFixture& screen() { return screen_; }
  const ScreenFixture& screen() const { return screen_; }

 private:
  testsupport::TempDir dir_;
  testsupport::ScopedChdir chdir_;
  ScreenFixture screen_;
};

}  // namespace ui::testing
