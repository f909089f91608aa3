// Shared by the FILECOPY32 and WINDOWS_ZIP tests: a working folder with a table file of a known
// date and a "destino" folder, and the copy with its progress window. Header only; included by
// tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/os/shell_test_support.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/os/file_times.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace los::testing {

// Gives the file the modification time `seconds` after 1970.
inline void setModified(const std::filesystem::path& file, long long seconds) {
  std::filesystem::last_write_time(
      file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

using testsupport::writeFile;

class ShellCopiesTest : public ::testing::Test {
 protected:
  explicit ShellCopiesTest(std::string keys = "") : f_(std::move(keys)) {
    writeFile(f_.dir() / "RIPROD.DBF", "dados da tabela");
    setModified(f_.dir() / "RIPROD.DBF", 1700000000);
    std::filesystem::create_directory(f_.dir() / "destino");
  }
  std::string path(const std::string& name) const { return f_.path(name); }
  rt::Value copy(std::vector<rt::Value> args) { return rt::registry().call("FILECOPY32", std::move(args)); }

  ui::testing::DialogFolderFixture f_;
};

// The rows of the snapshot the screen fixture took.
inline std::vector<std::string> snapshotRows(const ui::testing::ScreenFixture& screen) {
  std::vector<std::string> rows;
  const std::string& text = screen.snapshotText();
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    rows.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return rows;
}

inline std::string repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

constexpr int kChunks = 10;  // the source is ten copy chunks long

class FileCopyProgressTest : public ShellCopiesTest {
 protected:
  // Each look at the keyboard of the progress bar takes one key: four, then the snapshot key
  // at the fifth (before its bar is drawn), so the snapshot shows the bar after 3 chunks.
  explicit FileCopyProgressTest(std::string keys = "abcd" + std::string(1, ui::testing::kLook))
      : ShellCopiesTest(std::move(keys)) {
    writeFile(f_.dir() / "GRANDE.DAT", std::string(kChunks * os::kCopyChunk, 'g'));
    setModified(f_.dir() / "GRANDE.DAT", 1700000000);
  }
};

}  // namespace los::testing
