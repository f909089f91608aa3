// Large downloads through the library console: the body goes to disk as it arrives (the
// process's peak memory does not grow with the file), the bytes arrive whole (sha256sum of the
// served file and of the download agree), and a transfer cut in the middle leaves neither a
// partial target nor a partial file beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/paths.h"
#include "tests/support/rodar_child.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargeSize = 200u << 20;  // 200 MiB
// What streaming may add to the peak over a download of a few bytes: the client's buffers and
// the progress bar, nowhere near the file's size.
constexpr long kPeakAllowanceKb = 24 * 1024;

using testsupport::ChildRun;

// Runs build/rodar in `folder` with one -e expression (see runRodar).
ChildRun rodar(const fs::path& folder, const std::string& expression, rlim_t fileLimit = RLIM_INFINITY) {
  return testsupport::runRodar(folder, expression, fileLimit);
}

std::string sha256sum(const fs::path& file) {
  std::string out;
  if (testsupport::runTool({"sha256sum", file.string()}, &out) != 0) return "sha256sum failed: " + out;
  return out.substr(0, 64);
}

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class LargeDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir;
    // A sparse file with a few marks, so its digest is not that of zeros alone.
    const fs::path big = *root_ / "GRANDE.BIN";
    {
      std::ofstream f(big, std::ios::binary);
      f << "inicio do arquivo grande";
    }
    fs::resize_file(big, kLargeSize);
    {
      std::fstream f(big, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(static_cast<std::streamoff>(kLargeSize / 2));
      for (int i = 0; i < 8192; ++i) f.put(static_cast<char>((i * 131 + 7) % 256));
      f.seekp(static_cast<std::streamoff>(kLargeSize - 3));
      f << "fim";
    }
    testsupport::writeFile(*root_ / "PEQUENO.BIN", std::string(1000, 'p'));
    server_ = new testsupport::WebServer(root_->str());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete root_;
  }
  static std::string download(const std::string& path, const std::string& target) {
    return "DOWNLOAD(\"" + server_->url(path) + "\", \"" + target + "\", .F.)";
  }
  static testsupport::TempDir* root_;
  static testsupport::WebServer* server_;
  testsupport::TempDir data_;
};
testsupport::TempDir* LargeDownload::root_ = nullptr;
testsupport::WebServer* LargeDownload::server_ = nullptr;

TEST_F(LargeDownload, TheBytesGoToDiskWholeAndMemoryStaysFlat) {
  const ChildRun small = rodar(data_.path(), download("/files/PEQUENO.BIN", "PEQUENO.BIN"));
  ASSERT_EQ(small.out, ".T.\n");
  const ChildRun large = rodar(data_.path(), download("/files/GRANDE.BIN", "GRANDE.BIN"));
  ASSERT_EQ(large.out, ".T.\n");
  EXPECT_EQ(large.exitCode, 0);

  EXPECT_EQ(fs::file_size(data_ / "GRANDE.BIN"), kLargeSize);
  EXPECT_EQ(sha256sum(data_ / "GRANDE.BIN"), sha256sum(*root_ / "GRANDE.BIN"));
  EXPECT_EQ(listing(data_.path()), (std::vector<std::string>{"GRANDE.BIN", "PEQUENO.BIN"}));
  EXPECT_LT(large.peakKb - small.peakKb, kPeakAllowanceKb)
      << "peak " << large.peakKb << " kB against " << small.peakKb << " kB for a small file";
}

TEST_F(LargeDownload, ACutOrRefusedTransferLeavesTheTargetAsItWasAndNoPartialFile) {
  testsupport::writeFile(data_ / "ALVO.BIN", "conteudo anterior");
  // The server announces 200 MiB, sends half and closes.
  EXPECT_EQ(rodar(data_.path(), download("/cut/GRANDE.BIN", "ALVO.BIN")).out, ".F.\n");
  EXPECT_EQ(rodar(data_.path(), download("/cut/GRANDE.BIN", "NOVO.BIN")).out, ".F.\n");
  // DOWNLOADFILE gives back the name it was given when the transfer failed, and writes nothing.
  EXPECT_EQ(rodar(data_.path(),
                  "DOWNLOADFILE(\"" + server_->url("/cut/GRANDE.BIN") + "\", \"OUTRO.BIN\", NIL, .T., .F.)")
                .out,
            "OUTRO.BIN\n");
  EXPECT_EQ(testsupport::readFile(data_ / "ALVO.BIN"), "conteudo anterior");
  // A write refused in the middle (the file-size limit stands in for a full disk).
  EXPECT_EQ(rodar(data_.path(), download("/files/GRANDE.BIN", "CHEIO.BIN"), 50u << 20).out, ".F.\n");
  EXPECT_EQ(rodar(data_.path(),
                  "DOWNLOADFILE(\"" + server_->url("/files/GRANDE.BIN") + "\", \"CHEIO.BIN\", NIL, .T., .F.)",
                  50u << 20)
                .out,
            "\n");  // "": the file could not be written
  EXPECT_NE(testsupport::readFile(data_ / "ERRO.LOG")
                .find("Failure writing output to destination: CHEIO.BIN: File too large"),
            std::string::npos);
  // The failed service call went to the error log; nothing else is left.
  EXPECT_EQ(listing(data_.path()), (std::vector<std::string>{"ALVO.BIN", "ERRO.LOG"}));
}

}  // namespace
