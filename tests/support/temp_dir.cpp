/*
 * Gives each test its own scratch folder, reads and writes whole files as bytes, and changes the
 * working folder for one scope. Each destructor undoes its constructor's work through the
 * error_code overloads, so a failed removal or a failed return to the old folder does not throw
 * from a destructor.
 */
#include "tests/support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // A random name is tried up to 100 times. create_directory returns true only when it made the
  // folder, so a name that already exists is skipped and not shared.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("ampliar-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

ScopedChdir::ScopedChdir(const std::filesystem::path& p) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(p);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

}  // namespace testsupport
