// The table store on an item-shaped table (a dozen fields and a memo), each loop against plain
// file I/O over the same bytes in the same run:
//   read     every record's fields, in natural order      vs reading the .DBF in 64 KiB blocks
//   copy     every record into a wider table (raw fields,  vs copying the .DBF and .DBT bytes
//            memos through the DBT), the structure change's loop
//   index    an NTX order on a character key, bulk-built   vs reading the .DBF in 64 KiB blocks
//   build/bench/tablestore_bench [--records=N] [google benchmark flags]   (default 1000000)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/runtime/error.h"
#include "platform/tablestore/table_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set from --records= in main before makeSource runs, so every benchmark sees the same table size.
long g_records = 1000000;
fs::path g_dir;
// Seconds summed per label across runs; "plain read" is run twice (plain_read and plain_read_2),
// so its entry holds both runs and the summary halves it.
std::map<std::string, double> g_seconds;

// Twelve fields with the memo OBS last; fieldPut numbers are 1-based while this vector is 0-based,
// so wider[2] in BM_CopyLoop is PRODUTO, widened from 14 to 20.
const ts::TableStructure kShape{{"REGISTRO", 'C', 8, 0}, {"ITEM", 'C', 3, 0},    {"PRODUTO", 'C', 14, 0},
                                {"DESCRICAO", 'C', 40, 0}, {"QTDE", 'N', 14, 5}, {"VALOR", 'N', 12, 2},
                                {"CUSTO", 'N', 12, 2},   {"DATA", 'D', 8, 0},    {"EMISSAO", 'D', 8, 0},
                                {"ATIVO", 'L', 1, 0},    {"UNIDADE", 'C', 3, 0}, {"OBS", 'M', 10, 0}};

// Path without extension; ".DBF" or ".DBT" is appended where plain file I/O needs the actual file.
std::string source() { return (g_dir / "ITEM").string(); }

// Exits the process if the open fails, so callers get no null; the reference is the store's
// current area right after the open.
ts::WorkArea& openExclusive(const std::string& path, const std::string& alias) {
  ts::OpenRequest r;
  r.path = path;
  r.alias = alias;
  r.mode = ts::OpenMode::Exclusive;
  if (!ts::store().open(r)) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return *ts::store().currentArea();
}

// Field 9 (EMISSAO) stays blank; REGISTRO repeats for three records in a row (i = 3, 4, 5 all give
// 10000001); every 10th record gets a memo and every 13th is deleted, so record 130 has both.
void makeSource() {
  ts::store().create(source(), kShape);
  ts::WorkArea& a = openExclusive(source(), "SRC");
  for (long i = 1; i <= g_records; ++i) {
    a.appendBlank();
    a.fieldPut(1, rt::Value(std::to_string(10000000 + i / 3)));
    a.fieldPut(2, rt::Value(std::to_string(i % 999)));
    // The multiplier scatters PRODUTO values so the index build sees keys out of record order,
    // with up to 500000 distinct keys.
    a.fieldPut(3, rt::Value("PRD" + std::to_string((i * 7919) % 500000)));
    a.fieldPut(4, rt::Value("Descricao do item numero " + std::to_string(i)));
    a.fieldPut(5, rt::Value::number(i * 0.5, 5));
    a.fieldPut(6, rt::Value::number(i * 1.25, 2));
    a.fieldPut(7, rt::Value::number(i * 0.75, 2));
    a.fieldPut(8, rt::Value(rt::Date::fromYmd(2016, 11, 1 + i % 28)));
    a.fieldPut(10, rt::Value(i % 2 == 0));
    a.fieldPut(11, rt::Value("UN"));
    if (i % 10 == 0) a.fieldPut(12, rt::Value::memo("Memo do item " + std::to_string(i)));
    if (i % 13 == 0) a.deleteRecord();
  }
  // Closing every area before the benchmarks start, so each benchmark opens the table itself.
  ts::store().closeAll();
}

// Plain I/O: reads a file in 64 KiB blocks; returns a checksum so nothing is optimised away.
unsigned long plainRead(const std::string& path) {
  auto f = os::File::open(path, os::Access::Read);
  std::vector<char> buf(64 * 1024);
  unsigned long sum = 0;
  for (std::uint64_t at = 0;;) {
    // Stops on a read error or on a zero-byte read at end of file.
    auto n = f->readAt(at, buf.data(), buf.size());
    if (!n || n.value() == 0) break;
    // Only the first byte of each block is summed, which keeps the checksum's cost negligible
    // against the reads.
    sum += static_cast<unsigned char>(buf[0]);
    at += n.value();
  }
  return sum;
}

void plainCopy(const std::string& from, const std::string& to) {
  auto in = os::File::open(from, os::Access::Read);
  auto out = os::File::create(to);
  std::vector<char> buf(64 * 1024);
  for (std::uint64_t at = 0;;) {
    auto n = in->readAt(at, buf.data(), buf.size());
    if (!n || n.value() == 0) break;
    // Writes at the offset just read, so the copy is byte for byte; nothing is synced.
    out->writeAt(at, buf.data(), n.value());
    at += n.value();
  }
}

// With UseManualTime the library reports this same span, which is also added to g_seconds under
// the label for the ratios printed in main.
void record(benchmark::State& state, const char* name, Clock::time_point start) {
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  g_seconds[name] += s;
  state.SetIterationTime(s);
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) {
    auto t = Clock::now();
    benchmark::DoNotOptimize(plainRead(source() + ".DBF"));
    record(state, "plain read", t);
  }
}

void BM_SequentialRead(benchmark::State& state) {
  for (auto _ : state) {
    auto t = Clock::now();
    ts::WorkArea& a = openExclusive(source(), "SRC");
    unsigned long sum = 0;
    for (a.goTop(); !a.eof(); a.skip()) {
      // Fields 1 to 11 only, skipping the memo; text adds its length and any other value adds 1,
      // so the values are used.
      for (int f = 1; f <= 11; ++f) {
        rt::Value v = a.fieldGet(f);
        sum += v.isText() ? v.text().size() : 1;
      }
      sum += a.deleted();
    }
    benchmark::DoNotOptimize(sum);
    // Closing is inside the timed span, so its cost counts towards the store read.
    ts::store().closeAll();
    record(state, "store read", t);
  }
}

void BM_PlainCopy(benchmark::State& state) {
  for (auto _ : state) {
    auto t = Clock::now();
    plainCopy(source() + ".DBF", (g_dir / "PLAIN.DBF").string());
    plainCopy(source() + ".DBT", (g_dir / "PLAIN.DBT").string());
    record(state, "plain copy", t);
  }
}

void BM_CopyLoop(benchmark::State& state) {
  ts::TableStructure wider = kShape;
  wider[2].length = 20;
  for (auto _ : state) {
    auto t = Clock::now();
    std::string target = (g_dir / "WIDE").string();
    ts::store().create(target, wider);
    ts::WorkArea& src = openExclusive(source(), "SRC");
    ts::WorkArea& dst = openExclusive(target, "DST");
    const int fields = src.fieldCount();
    for (src.goTop(); !src.eof(); src.skip()) {
      dst.appendBlank();
      // Raw bytes for every field except the last; this relies on the memo being the last field,
      // as in kShape.
      for (int f = 1; f < fields; ++f) dst.putRawField(f, src.rawField(f));
      // A blank raw memo field means no memo, so only about one record in ten takes the slower
      // fieldGet/fieldPut path through the DBT.
      if (src.rawField(fields).find_first_not_of(' ') != std::string_view::npos) dst.fieldPut(fields, src.fieldGet(fields));
      // The deletion flag is set after the fields so deleted records are carried over as deleted.
      if (src.deleted()) dst.deleteRecord();
    }
    ts::store().closeAll();
    record(state, "store copy", t);
  }
}

void BM_IndexBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto t = Clock::now();
    ts::WorkArea& a = openExclusive(source(), "SRC");
    ts::IndexRequest r;
    r.file = (g_dir / "ITEMPRD").string();
    r.key = "PRODUTO";
    // The NTX file is left in g_dir and is removed only by remove_all at the end.
    a.createIndex(r);
    ts::store().closeAll();
    record(state, "index build", t);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // Our flag is taken out here; every other argument goes on to benchmark::Initialize.
    if (std::strncmp(argv[i], "--records=", 10) == 0) g_records = std::atol(argv[i] + 10);
    else args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  // The process id in the name keeps concurrent runs apart.
  g_dir = fs::temp_directory_path() / ("tablestore-bench-" + std::to_string(::getpid()));
  fs::create_directories(g_dir);
  auto t = Clock::now();
  makeSource();
  std::printf("%ld records, %.1f MB table, made in %.1f s\n", g_records,
              static_cast<double>(fs::file_size(source() + ".DBF")) / 1e6,
              std::chrono::duration<double>(Clock::now() - t).count());
  using Bench = std::pair<const char*, void (*)(benchmark::State&)>;
  // Plain read runs both before and after the store loops; each benchmark is run once with manual
  // timing.
  for (auto [name, fn] : {Bench{"plain_read", BM_PlainRead}, Bench{"sequential_read", BM_SequentialRead},
                          Bench{"plain_copy", BM_PlainCopy}, Bench{"copy_loop", BM_CopyLoop},
                          Bench{"plain_read_2", BM_PlainRead}, Bench{"index_build", BM_IndexBuild}})
    benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  auto ratio = [](const char* a, const char* b) { return g_seconds[b] > 0 ? g_seconds[a] / g_seconds[b] : 0.0; };
  // The plain read total is halved to one read: 0.4 s over both runs compares as 0.2 s.
  std::printf("\nread:  store %.3f s / plain read %.3f s = %.2fx\n", g_seconds["store read"], g_seconds["plain read"] / 2,
              g_seconds["store read"] / (g_seconds["plain read"] / 2));
  std::printf("copy:  store %.3f s / plain copy %.3f s = %.2fx   (aim: within 2x)\n", g_seconds["store copy"],
              g_seconds["plain copy"], ratio("store copy", "plain copy"));
  // The index build is measured against a single plain read of the .DBF.
  std::printf("index: %.3f s for %ld keys = %.2fx plain read\n", g_seconds["index build"], g_records,
              g_seconds["index build"] / (g_seconds["plain read"] / 2));
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  ts::store().closeAll();
  return 0;
}
