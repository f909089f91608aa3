// The bulk index build with its memory bound far below the keys' size (many runs merged): the
// file is a valid tree that walks in key order, ties by record number, unique keeping the first
// record of each key, and Perl XBase (an independent reader) walks it the same way.
#include "platform/tablestore/ntx_bulk_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/tablestore/ntx_index.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace ts::ntx {
namespace {

using Entries = std::vector<std::pair<std::string, std::uint32_t>>;

// Collects every entry in tree order. It takes first(), then repeatedly asks for the first entry
// strictly after the previous key and record number, and stops on an empty result. The check after
// the loop fails the test if the walk stopped on an error instead.
Entries walk(Index& ix) {
  Entries out;
  auto r = ix.first();
  while (r && r.value()) {
    out.emplace_back(r.value()->key, r.value()->recNo);
    r = ix.firstFrom({r.value()->key, r.value()->recNo}, true);
  }
  EXPECT_TRUE(r.isOk());
  return out;
}

// Runs the Perl walker on the built file with stderr merged into stdout and returns all of its
// output. A nonzero exit status fails the test and shows the first 200 characters.
std::string perlWalk(const std::string& file) {
  std::string out;
  FILE* p = ::popen(("/usr/bin/perl " + testsupport::sourceDir() + "/tests/tools/ntx_walk.pl '" + file + "' 2>&1").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << out.substr(0, 200);
  return out;
}

// Renders entries in the form compared against the Perl output: each key byte as two lowercase hex
// digits, then "|" and the record number, one line per entry. For example, key "K0" with record 5
// gives "4b30|5".
std::string hexLines(const Entries& entries) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (const auto& [k, r] : entries) {
    for (unsigned char c : k) {
      out += d[c >> 4];
      out += d[c & 15];
    }
    out += "|" + std::to_string(r) + "\n";
  }
  return out;
}

// One build shape: a name for the test, how many keys to add, the builder's memory bound, and
// whether the index is unique.
struct Case {
  const char* what;
  std::size_t keys;
  std::size_t memory;  // bytes of items held at once
  bool unique;
};

class BulkBuild : public ::testing::TestWithParam<Case> {};

TEST_P(BulkBuild, WalksAsAPlainSort) {
  const Case c = GetParam();
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "ITEM.NTX").string();
  Header h;
  h.keySize = 10;
  h.key = "CODIGO";
  h.unique = c.unique;
  BulkBuilder builder(h, path + ".run", c.memory);
  // The fixed seed gives every run the same keys. Drawing from keys/3+1 values makes each key
  // appear about three times on average, so ties by record number occur. With 0 keys the loop does
  // not run.
  std::mt19937 rng(7);
  Entries all;
  for (std::uint32_t n = 1; n <= c.keys; ++n) {
    char key[11];
    // "K" plus a nine-digit zero-padded number is exactly the 10-byte key size; the 11-byte buffer
    // leaves room for snprintf's terminator.
    std::snprintf(key, sizeof key, "K%09u", static_cast<unsigned>(rng() % (c.keys / 3 + 1)));
    ASSERT_TRUE(builder.add(key, n).isOk());
    all.emplace_back(std::string(key, 10), n);
  }
  auto file = createStoreFile(path);
  ASSERT_TRUE(file.isOk());
  ASSERT_TRUE(builder.finish(*file.value()).isOk());
  // Closes the written file before it is reopened for reading.
  file.value().reset();
  EXPECT_FALSE(std::filesystem::exists(path + ".run")) << "the run file is removed";

  // Record numbers rise with n, so sorting the pairs orders ties by record number. For unique,
  // std::unique then keeps the lowest record number of each key, which is the first record added
  // with it.
  std::sort(all.begin(), all.end());
  if (c.unique)
    all.erase(std::unique(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              all.end());
  auto opened = openStoreFile(path, false);
  ASSERT_TRUE(opened.isOk());
  auto ix = Index::open(std::move(opened.value()), false);
  ASSERT_TRUE(ix.isOk()) << ix.status().message();
  EXPECT_EQ(walk(*ix.value()), all) << c.what;
  EXPECT_EQ(perlWalk(path), hexLines(all)) << c.what;
}

// "many runs" and "unique across runs" bound memory at 14 KiB, well below 20000 keys' worth of
// items.
INSTANTIATE_TEST_SUITE_P(Shapes, BulkBuild,
                         ::testing::Values(Case{"empty", 0, 1 << 20, false}, Case{"one page", 30, 1 << 20, false},
                                           Case{"three levels in memory", 20000, 1 << 20, false},
                                           Case{"many runs", 20000, 1024 * 14, false},
                                           Case{"unique across runs", 20000, 1024 * 14, true}),
                         [](const auto& info) {
                           // Test names may not contain spaces, so each space becomes "_".
                           std::string n = info.param.what;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace ts::ntx
