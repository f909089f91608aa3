// Test helpers of the index generation and packing tests: an item table with deleted records,
// memos and a code page mark; the independent readers (Perl XBase for NTX, python3-dbfread for
// tables) run as separate programs; the keys an index must hold, sorted plainly.
// Header only; included by tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/paths.h"

namespace tables::testing {

inline constexpr unsigned char kCodePage850Mark = 0x02;

// Runs a shell command line; its standard output, with "<exit n>" added on failure.
inline std::string runCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "<popen failed>";
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  if (rc != 0) out += "<exit " + std::to_string(rc) + ">";
  return out;
}

inline std::string hexOf(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

using KeyEntry = std::pair<std::string, std::uint32_t>;  // key bytes in hex, record number

// Every entry of the index in the order Perl XBase walks it.
inline std::vector<KeyEntry> walkWithPerl(const std::string& ntxFile) {
  const std::string out = runCommand("/usr/bin/perl " + testsupport::sourceDir() + "/tests/tools/ntx_walk.pl '" +
                                     ntxFile + "' 2>&1");
  std::vector<KeyEntry> entries;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) {
      ADD_FAILURE() << "Perl XBase: " << out.substr(start);
      break;
    }
    entries.emplace_back(line.substr(0, bar), static_cast<std::uint32_t>(std::stoul(line.substr(bar + 1))));
    start = end + 1;
  }
  return entries;
}

// The key of each record under `key` (read through the store, evaluated by the expression
// language), sorted as plain bytes with ties by record number: what every index must hold.
inline std::vector<KeyEntry> sortedKeys(const std::string& table, const std::string& key) {
  ts::TableStore& store = ts::store();
  ts::OpenRequest open;
  open.path = table;
  open.alias = "KEYS";
  open.mode = ts::OpenMode::ReadOnly;
  std::vector<std::pair<std::string, std::uint32_t>> raw;
  if (!store.open(open)) {
    ADD_FAILURE() << "cannot open " << table;
    return {};
  }
  const int area = store.areaOf("KEYS");
  ts::WorkArea* a = store.area(area);
  const int previous = store.current();
  store.select(area);
  rt::CompiledExpression k = rt::compileExpression(key);
  for (std::uint32_t n = 1; n <= a->recCount(); ++n) {
    a->goTo(n);
    rt::Value v = k();
    raw.emplace_back(v.isDate() ? v.date().toDtos() : v.text(), n);
  }
  store.close(area);
  store.select(previous);
  std::sort(raw.begin(), raw.end());
  std::vector<KeyEntry> out;
  for (auto& [bytes, n] : raw) out.emplace_back(hexOf(bytes), n);
  return out;
}

// The records as python3-dbfread reads them (one JSON line per record, deleted ones marked).
inline std::vector<std::string> dumpWithDbfread(const std::string& table) {
  const std::string out =
      runCommand("/usr/bin/python3 " + testsupport::sourceDir() + "/tests/tools/dbf_tool.py dump '" + table + "' 2>&1");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The dump without its deleted records: what a pack must leave.
inline std::vector<std::string> withoutDeleted(const std::vector<std::string>& dump) {
  std::vector<std::string> out;
  for (const std::string& l : dump)
    if (l.find("\"deleted\": true") == std::string::npos) out.push_back(l);
  return out;
}

inline unsigned char headerByte(const std::string& file, std::size_t offset) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<unsigned char>(in.get());
}
inline void setHeaderByte(const std::string& file, std::size_t offset, unsigned char value) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.put(static_cast<char>(value));
}

// An item table: PRODUTO C(15), DATA D, QTDE N(10,2), OBS M; every `deletedEvery`-th record
// deleted, a memo on every third, products in a shuffled order with repeated dates, and the
// code page 850 mark in the header.
inline void makeItems(const std::string& path, int records, int deletedEvery = 7) {
  ts::TableStore& store = ts::store();
  ASSERT_TRUE(store.create(path, {{"PRODUTO", 'C', 15, 0}, {"DATA", 'D', 8, 0}, {"QTDE", 'N', 10, 2}, {"OBS", 'M', 10, 0}}));
  ts::OpenRequest open;
  open.path = path;
  open.alias = "MAKE";
  open.mode = ts::OpenMode::Exclusive;
  ASSERT_TRUE(store.open(open));
  ts::WorkArea* a = store.area(store.areaOf("MAKE"));
  for (int i = 1; i <= records; ++i) {
    ASSERT_TRUE(a->appendBlank());
    const int code = (i * 7919) % 100003;
    a->fieldPut("PRODUTO", rt::Value("P" + std::to_string(code) + (i % 5 == 0 ? "ção"_cp850.str() : "")));
    if (i % 11 != 0) a->fieldPut("DATA", rt::Value(rt::Date::fromYmd(2020 + i % 3, 1 + i % 12, 1 + i % 28)));
    a->fieldPut("QTDE", rt::Value::number(i * 1.25, 2));
    if (i % 3 == 0) a->fieldPut("OBS", rt::Value::memo("Observação "_cp850.str() + std::to_string(i)));
    if (deletedEvery && i % deletedEvery == 0) a->deleteRecord();
  }
  store.close(a->number());
  setHeaderByte(path, 29, kCodePage850Mark);
}

}  // namespace tables::testing
