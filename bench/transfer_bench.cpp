// Importing a CSV file into a table and exporting the table back to CSV, against reading and
// writing the same bytes with plain file I/O in the same run.
//   build/bench/transfer_bench [lines [rounds]]   (default 1000000 lines, 3 rounds)
// Prints:
//   - the import (_CSVDBF: the file learnt and sized in one read, since this Windows-1252 file
//     needs no decoding that changes what the sizing looks at, imported in a second, and the
//     table written; the pieces worked on by up to four threads) against one plain read of the
//     CSV and one write of as many bytes as the table holds (target: at most 3x), in wall-clock
//     time and in processor time (all the threads' together), the kernel's share beside;
//   - the export (_DBFCSV) against one plain read of the table and one write of as many bytes
//     as the CSV it writes (target: at most 2x);
//   - the peak memory after a run of 200 000 lines (more pieces than the import's threads hold
//     at once) and after the full one (it must not grow with size).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "lib/transfer/csv_export.h"
#include "lib/transfer/csv_import.h"
#include "platform/os/files.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::peakKb;
using bench::seconds;

// Processor seconds this process spent in its own code and in the kernel so far: on a machine
// shared with other work the wall clock measures the others too.
struct Cpu {
  double user = 0, system = 0;
};
Cpu cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {s(u.ru_utime), s(u.ru_stime)};
}

// Wall and processor seconds of one piece of work.
struct Time {
  double wall = 0, user = 0, system = 0;
  double cpu() const { return user + system; }
};
template <typename Work>
Time timed(Work&& work) {
  const auto start = Clock::now();
  const Cpu before = cpuSeconds();
  work();
  const Cpu after = cpuSeconds();
  return {seconds(start, Clock::now()), after.user - before.user, after.system - before.system};
}

// A CSV file as a spreadsheet program writes it (Windows-1252, quoted texts, decimal comma).
void makeCsv(const std::string& path, long lines) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(
      "C\xF3"
      "digo;Descri\xE7\xE3o do produto;Pre\xE7o;Data;Observa\xE7\xE3o\r\n",
      f);
  for (long i = 1; i <= lines; ++i)
    std::fprintf(f,
                 "\"%08ld\";\"Descri\xE7\xE3o do produto n\xBA %ld\";%ld,%02ld;03/12/2026;\"A\xE7\xFA"
                 "car; fino\"\r\n",
                 i, i, i % 10000, i % 100);
  std::fclose(f);
}

// Reads `from` whole and writes `bytes` bytes to `to`, a megabyte at a time.
void plainReadWrite(const std::string& from, const std::string& to, std::uint64_t bytes) {
  std::string buffer(std::size_t{1} << 20, 'x');
  std::FILE* in = std::fopen(from.c_str(), "rb");
  while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
  }
  std::fclose(in);
  std::FILE* out = std::fopen(to.c_str(), "wb");
  for (std::uint64_t left = bytes; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    std::fwrite(buffer.data(), 1, n, out);
    left -= n;
  }
  std::fclose(out);
}

struct Run {
  Time import, importBase, exportTime, exportBase;
  std::uint64_t csvBytes = 0, tableBytes = 0, exportBytes = 0;
};

// The faster of two timings of the same work, by the wall clock.
Time faster(const Time& a, const Time& b) { return b.wall < a.wall ? b : a; }

// `rounds` rounds over one CSV file of `lines` lines, each timing the import, its baseline, the
// export and its baseline one after the other; the fastest of each is kept, since on a machine
// shared with other work a slow round measures the others too.
Run run(const fs::path& folder, long lines, int rounds) {
  Run best;
  const std::string csv = (folder / "entrada.csv").string();
  makeCsv(csv, lines);
  best.csvBytes = fs::file_size(csv);
  for (int round = 0; round < rounds; ++round) {
    Run r;
    transfer::CsvImportRequest request;
    request.file = csv;
    request.temporary = false;
    std::string table;
    r.import = timed([&] { table = transfer::importCsv(request); });
    const std::string tableFile = (folder / (table + ".DBF")).string();
    best.tableBytes = fs::file_size(tableFile);
    r.importBase = timed([&] { plainReadWrite(csv, (folder / "copia.bin").string(), best.tableBytes); });

    transfer::CsvExportRequest out;
    out.table = tableFile;
    out.file = (folder / "saida.csv").string();
    r.exportTime = timed([&] { transfer::exportCsv(out); });
    best.exportBytes = fs::file_size(out.file);
    r.exportBase = timed([&] { plainReadWrite(tableFile, (folder / "copia2.bin").string(), best.exportBytes); });
    for (const char* f : {"copia.bin", "copia2.bin", "saida.csv"}) fs::remove(folder / f);
    fs::remove(tableFile);
    const bool first = round == 0;
    best.import = first ? r.import : faster(best.import, r.import);
    best.importBase = first ? r.importBase : faster(best.importBase, r.importBase);
    best.exportTime = first ? r.exportTime : faster(best.exportTime, r.exportTime);
    best.exportBase = first ? r.exportBase : faster(best.exportBase, r.exportBase);
  }
  fs::remove(csv);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  const fs::path folder = fs::temp_directory_path() / ("transfer_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);

  const long warmUp = std::min(lines, 200000L);
  run(folder, warmUp, 1);
  const long smallPeak = peakKb();
  const Run r = run(folder, lines, rounds);
  const long fullPeak = peakKb();
  std::printf("lines: %ld  csv: %.1f MB  table: %.1f MB  exported csv: %.1f MB  (the fastest of %d rounds)\n",
              lines, r.csvBytes / 1e6, r.tableBytes / 1e6, r.exportBytes / 1e6, rounds);
  auto print = [](const char* what, const Time& t, const Time& base, const char* target) {
    std::printf(
        "%s  wall %.3f s vs plain read+write %.3f s: %.2fx   cpu %.3f s vs %.3f s: %.2fx   (target %s)\n"
        "        of it in the kernel: %.3f s vs %.3f s\n",
        what, t.wall, base.wall, t.wall / base.wall, t.cpu(), base.cpu(), t.cpu() / base.cpu(), target, t.system,
        base.system);
  };
  print("import", r.import, r.importBase, "<= 3x");
  print("export", r.exportTime, r.exportBase, "<= 2x");
  std::printf("peak memory: %ld kB after %ld lines, %ld kB after %ld lines\n", smallPeak, warmUp, fullPeak, lines);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(folder);
  return 0;
}
