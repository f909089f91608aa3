// Reindexing and packing a large item table, against the floors measured in the same run:
//   build/bench/index_bench [records]   (default 1000000; a tenth of it is measured too)
// Prints, for each size:
//   - the build of the indexes PRODUTO (C 15) and DTOS(DATA)+PRODUTO against `LC_ALL=C sort` of
//     the same key texts written one per line (an index build is a sort and a sequential write);
//   - the pack of the table (2% deleted, memos on every tenth record: written beside, synced and
//     swapped in) against a durable copy of its files (copy + fsync);
//   - the peak memory of the process that did the work (it must not grow with the table).
// Each size runs in a process of its own so that its peak is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "lib/tables/table_pack.h"
#include "platform/os/files.h"
#include "platform/runtime/error.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::peakKb;
using bench::seconds;

std::string dtos(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d%02d%02d", 2016 + i % 9, 1 + i % 12, 1 + i % 28);
  return std::string(b, 8);
}
std::string produto(long i) { return "PRD" + std::to_string((i * 7919) % 1000003); }

// The table, and the key texts of both indexes one per line (as the sort baseline reads them).
void makeTable(long records) {
  ts::TableStore& store = ts::store();
  store.create("RIITEM.DBF", {{"REGISTRO", 'C', 8, 0}, {"PRODUTO", 'C', 15, 0}, {"DESCRICAO", 'C', 40, 0},
                              {"QTDE", 'N', 14, 5}, {"VALOR", 'N', 12, 2}, {"DATA", 'D', 8, 0}, {"OBS", 'M', 10, 0}});
  ts::OpenRequest open;
  open.path = "RIITEM.DBF";
  open.alias = "BENCH";
  open.mode = ts::OpenMode::Exclusive;
  store.open(open);
  ts::WorkArea* a = store.area(store.areaOf("BENCH"));
  std::ofstream k1("KEYS1.TXT", std::ios::binary), k2("KEYS2.TXT", std::ios::binary);
  for (long i = 1; i <= records; ++i) {
    a->appendBlank();
    a->fieldPut(1, rt::Value(std::to_string(10000000 + i)));
    const std::string p = produto(i);
    a->fieldPut(2, rt::Value(p));
    a->fieldPut(3, rt::Value("Descricao do item numero " + std::to_string(i)));
    a->fieldPut(4, rt::Value::number(i * 0.5, 5));
    a->fieldPut(5, rt::Value::number(i * 1.25, 2));
    const std::string d = dtos(static_cast<int>(i));
    a->fieldPut(6, rt::Value(rt::Date::fromDtos(d)));
    if (i % 10 == 0) a->fieldPut(7, rt::Value::memo("Memo do item " + std::to_string(i)));
    if (i % 50 == 0) a->deleteRecord();
    std::string padded = p + std::string(15 - p.size(), ' ');
    k1 << padded << '\n';
    k2 << d << padded << '\n';
  }
  a->commit();
  store.close(a->number());
}

double timeCommand(const std::string& command) {
  auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return seconds(t0, Clock::now());
}

void durableCopy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> buf(1 << 20);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
    out.write(buf.data(), in.gcount());
  out.close();
  if (auto f = os::File::open(to, os::Access::ReadWrite)) f->sync();
}

ts::WorkArea* openExclusive() {
  ts::OpenRequest open;
  open.path = "RIITEM.DBF";
  open.alias = "RIITEM";
  open.mode = ts::OpenMode::Exclusive;
  if (!ts::store().open(open)) return nullptr;
  return ts::store().area(ts::store().areaOf("RIITEM"));
}

// One size, in the current process (a child of main).
int measure(const fs::path& folder, long records) {
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  fs::create_directories(folder);
  fs::current_path(folder);
  makeTable(records);
  const long peakBefore = peakKb();

  const double sort = timeCommand("LC_ALL=C sort KEYS1.TXT > /dev/null && LC_ALL=C sort KEYS2.TXT > /dev/null");

  ts::WorkArea* a = openExclusive();
  auto t0 = Clock::now();
  ts::IndexRequest one{"RIITEM", "PRODUTO"};
  ts::IndexRequest two{"RIITEM2", "DTOS(DATA)+PRODUTO"};
  bool built = a->createIndex(one) && a->createIndex(two);
  const double reindex = seconds(t0, Clock::now());
  ts::store().close(a->number());

  t0 = Clock::now();
  durableCopy("RIITEM.DBF", "COPIA.DBF");
  durableCopy("RIITEM.DBT", "COPIA.DBT");
  const double copy = seconds(t0, Clock::now());
  fs::remove("COPIA.DBF");
  fs::remove("COPIA.DBT");

  a = openExclusive();
  const std::uint32_t before = a->recCount();
  t0 = Clock::now();
  const int area = tables::packTableBeside(a->number());
  const double pack = seconds(t0, Clock::now());
  const std::uint32_t after = area ? ts::store().area(area)->recCount() : 0;
  ts::store().closeAll();

  std::printf("records %ld\n", records);
  std::printf("  LC_ALL=C sort of both key files   %.3f s\n", sort);
  std::printf("  reindex PRODUTO + DTOS(DATA)+...  %.3f s   %.2fx the sort (target 1.5x)%s\n", reindex, reindex / sort,
              built ? "" : "   BUILD FAILED");
  std::printf("  durable copy of DBF + DBT         %.3f s\n", copy);
  std::printf("  pack (%u -> %u records)     %.3f s   %.2fx the durable copy (target 1.5x)\n", before, after, pack,
              pack / copy);
  std::printf("  peak memory                       %ld kB (%ld kB after making the table)\n", peakKb(), peakBefore);
  std::fflush(stdout);
  fs::current_path(folder.parent_path());
  fs::remove_all(folder);
  return built && after + records / 50 == before ? 0 : 1;
}

int inChild(const fs::path& folder, long records) {
  pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = measure(folder, records);
    } catch (const rt::QuitRequest& q) {
      rc = q.exitCode;
    }
    std::fflush(stdout);
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  fs::path base = fs::temp_directory_path() / ("ampliar-index-bench-" + std::to_string(getpid()));
  fs::create_directories(base);
  int rc = inChild(base / "small", records / 10);
  rc |= inChild(base / "full", records);
  fs::remove_all(base);
  return rc;
}
