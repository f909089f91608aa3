// Importing a long spreadsheet (_XLSDBF on an .xlsx written by python3-openpyxl's streaming
// writer) against unpacking its sheet part with the same ZIP reader in the same run.
//   build/bench/spreadsheet_bench [rows]   (default 200000; openpyxl takes some 15 s per
//                                          100 000 rows to write the workbook)
// Prints:
//   - the import (the sheet read twice as it streams, the table written) against one plain
//     streamed unpacking of the sheet part;
//   - one reading of the sheet part's nodes through the XML reader (its checks, the parser, the
//     nodes handed out) against the same unpacking, the share of the import that is the XML
//     reader's;
//   - the peak memory after a run of a tenth of the rows and after the full one (it must not
//     grow with the rows).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "lib/transfer/spreadsheet_import.h"
#include "platform/os/xml_reader.h"
#include "platform/os/zip_reader.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::peakKb;
using bench::seconds;

bool makeWorkbook(const std::string& path, long rows) {
  const std::string command = "/usr/bin/python3 " AMPLIAR_SOURCE_DIR "/tests/tools/make_big_workbook.py '" +
                              path + "' " + std::to_string(rows);
  return std::system(command.c_str()) == 0;
}

// Unpacks the sheet part a piece at a time, as the import's reading does, keeping nothing.
double plainUnpack(const std::string& path) {
  const auto start = Clock::now();
  auto zip = os::ZipReader::open(path);
  if (!zip) return 0;
  auto stream = zip->stream("xl/worksheets/sheet1.xml", std::uint64_t{1} << 36);
  if (!stream) return 0;
  char piece[1 << 16];
  while (true) {
    auto got = stream->read(piece, sizeof piece);
    if (!got || got.value() == 0) break;
  }
  return seconds(start, Clock::now());
}

// Reads the sheet part's nodes through the XML reader as it unpacks, keeping nothing.
double readerPass(const std::string& path, unsigned long& nodes) {
  const auto start = Clock::now();
  auto zip = os::ZipReader::open(path);
  if (!zip) return 0;
  auto stream = zip->stream("xl/worksheets/sheet1.xml", std::uint64_t{1} << 36);
  if (!stream) return 0;
  os::XmlReader reader([&stream](char* buffer, std::size_t size) { return stream->read(buffer, size); });
  while (reader.next()) ++nodes;
  if (reader.failed()) {
    std::fprintf(stderr, "the sheet could not be read: %s\n", reader.failure().message.c_str());
    std::exit(1);
  }
  return seconds(start, Clock::now());
}

struct Run {
  double import = 0, unpack = 0, reader = 0;
  unsigned long records = 0, nodes = 0;
};

Run run(const fs::path& folder, long rows) {
  Run r;
  const std::string book = (folder / "longa.xlsx").string();
  if (!makeWorkbook(book, rows)) {
    std::fprintf(stderr, "the workbook could not be written\n");
    std::exit(1);
  }
  transfer::SpreadsheetImportRequest request;
  request.file = book;
  request.inMemory = false;
  const auto start = Clock::now();
  const rt::Value alias = transfer::importSpreadsheet(request);
  r.import = seconds(start, Clock::now());
  if (ts::WorkArea* a = ts::store().currentArea(); a != nullptr && !alias.isNil()) {
    r.records = a->recCount();
    ts::store().close(a->number());
  }
  r.unpack = plainUnpack(book);
  r.reader = readerPass(book, r.nodes);
  fs::remove(book);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 200000;
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  const fs::path folder = fs::temp_directory_path() / ("spreadsheet_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);

  run(folder, rows / 10);
  const long smallPeak = peakKb();
  const Run r = run(folder, rows);
  const long fullPeak = peakKb();
  std::printf("rows: %ld  records written: %lu\n", rows, r.records);
  std::printf("import %.2f s vs plain streamed unpacking of the sheet %.2f s: %.2fx\n", r.import, r.unpack,
              r.unpack > 0 ? r.import / r.unpack : 0.0);
  std::printf("XML reader over the sheet (%lu nodes) %.2f s vs the same unpacking: %.2fx\n", r.nodes,
              r.reader, r.unpack > 0 ? r.reader / r.unpack : 0.0);
  std::printf("peak memory: %ld kB after %ld rows, %ld kB after %ld rows (%.2fx)\n", smallPeak, rows / 10,
              fullPeak, rows, static_cast<double>(fullPeak) / static_cast<double>(smallPeak));
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(folder);
  return 0;
}
