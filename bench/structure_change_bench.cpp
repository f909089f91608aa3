// Widening PRODUTO of an item table with a memo, against copying the same .DBF and .DBT bytes
// with plain file I/O in the same run.
//   build/bench/structure_change_bench [records]   (default 1000000)
// Prints:
//   - the copy loop alone (every record into the widened table, the progress text drawn on the
//     screen model for each) against the plain copy: the work the conversion does per byte;
//   - the whole change against the plain copy, and against the plain copy made durable (synced
//     to disk): the change syncs the rebuilt table before any rename points at it, so a crash
//     never leaves a table name on data that did not reach the disk;
//   - the peak memory after a small and after the full table (it must not grow with the size).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "lib/tables/copy_progress.h"
#include "lib/tables/record_copy.h"
#include "lib/tables/structure_change.h"
#include "platform/os/files.h"
#include "platform/runtime/error.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::peakKb;
using bench::seconds;

void makeItemTable(const std::string& path, long records) {
  ts::TableStore& store = ts::store();
  store.create(path, {{"REGISTRO", 'C', 8, 0},   {"ITEM", 'C', 3, 0},      {"PRODUTO", 'C', 14, 0},
                      {"DESCRICAO", 'C', 40, 0}, {"QTDE", 'N', 14, 5},     {"VALOR", 'N', 12, 2},
                      {"CUSTO", 'N', 12, 2},     {"DATA", 'D', 8, 0},      {"EMISSAO", 'D', 8, 0},
                      {"ATIVO", 'L', 1, 0},      {"UNIDADE", 'C', 3, 0},   {"OBS", 'M', 10, 0}});
  ts::OpenRequest open;
  open.path = path;
  open.alias = "BENCH";
  open.mode = ts::OpenMode::Exclusive;
  store.open(open);
  ts::WorkArea* a = store.area(store.areaOf("BENCH"));
  for (long i = 1; i <= records; ++i) {
    a->appendBlank();
    a->fieldPut(1, rt::Value(std::to_string(10000000 + i / 3)));
    a->fieldPut(3, rt::Value("PRD" + std::to_string(i % 50000)));
    a->fieldPut(4, rt::Value("Descricao do item numero " + std::to_string(i)));
    a->fieldPut(5, rt::Value::number(i * 0.5, 5));
    a->fieldPut(6, rt::Value::number(i * 1.25, 2));
    a->fieldPut(8, rt::Value(rt::Date::fromYmd(2016, 11, 1 + i % 28)));
    a->fieldPut(10, rt::Value(i % 2 == 0));
    if (i % 10 == 0) a->fieldPut(12, rt::Value::memo("Memo do item " + std::to_string(i)));
    if (i % 13 == 0) a->deleteRecord();
  }
  a->commit();  // on disk, as a business table is long before anyone widens it
  store.close(a->number());
}

void plainCopy(const std::string& from, const std::string& to, bool durable) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> buf(1 << 16);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
    out.write(buf.data(), in.gcount());
  out.close();
  if (durable)
    if (auto f = os::File::open(to, os::Access::ReadWrite)) f->sync();
}

double copyBoth(bool durable) {
  auto t0 = Clock::now();
  plainCopy("RIITEM.DBF", "COPIA.DBF", durable);
  plainCopy("RIITEM.DBT", "COPIA.DBT", durable);
  double s = seconds(t0, Clock::now());
  fs::remove("COPIA.DBF");
  fs::remove("COPIA.DBT");
  return s;
}

ts::WorkArea* openExclusive(const std::string& path, const std::string& alias) {
  ts::OpenRequest open;
  open.path = path;
  open.alias = alias;
  open.mode = ts::OpenMode::Exclusive;
  if (!ts::store().open(open)) return nullptr;
  return ts::store().area(ts::store().areaOf(alias));
}

// The copy loop of the change on its own: RIITEM into a table with PRODUTO widened.
double copyLoop() {
  ts::TableStore& store = ts::store();
  ts::WorkArea* source = openExclusive("RIITEM.DBF", "ORIGEM");
  ts::TableStructure wider = source->structure();
  wider[2].length = 20;
  store.create("LARGO.DBF", wider);
  ts::WorkArea* target = openExclusive("LARGO.DBF", "LARGO");
  tables::BottomRowProgress bottom("RIITEM", 0);
  auto t0 = Clock::now();
  tables::copyRecords(*source, *target, tables::CopyPlan{}, source->recCount(),
                      [&](std::uint64_t done, std::uint64_t total) { bottom.show(done, total); });
  target->flush();
  double s = seconds(t0, Clock::now());
  store.close(target->number());
  store.close(source->number());
  fs::remove("LARGO.DBF");
  fs::remove("LARGO.DBT");
  return s;
}

struct Result {
  double copy = 0, durableCopy = 0, loop = 0, widen = 0;
  long peakAfter = 0;
};

Result measure(const fs::path& folder, long records) {
  fs::create_directories(folder);
  fs::current_path(folder);
  makeItemTable("RIITEM.DBF", records);
  Result r;
  r.copy = copyBoth(false);
  r.loop = copyLoop();
  r.durableCopy = copyBoth(true);
  rt::Value request = rt::list("PRODUTO", "C", 20, 0);
  tables::StructureChangeOptions options;
  options.allowWiden = true;
  auto t0 = Clock::now();
  bool ok = tables::changeStructure("RIITEM", request, options);
  r.widen = seconds(t0, Clock::now());
  if (!ok) std::fprintf(stderr, "the structure change failed\n");
  r.peakAfter = peakKb();
  fs::current_path(folder.parent_path());
  fs::remove_all(folder);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  try {
    scr::screen().reset(std::make_unique<scr::MemoryBackend>());
    fs::path base = fs::temp_directory_path() / ("ampliar-bench-" + std::to_string(getpid()));
    fs::create_directories(base);
    Result small = measure(base / "small", records / 10);
    Result full = measure(base / "full", records);
    fs::remove_all(base);
    std::printf("records                 %ld\n", records);
    std::printf("plain copy              %.3f s\n", full.copy);
    std::printf("copy loop               %.3f s   %.2fx the plain copy (target 1.5x)\n", full.loop,
                full.loop / full.copy);
    std::printf("durable plain copy      %.3f s\n", full.durableCopy);
    std::printf("widen PRODUTO (whole)   %.3f s   %.2fx the plain copy, %.2fx the durable copy\n", full.widen,
                full.widen / full.copy, full.widen / full.durableCopy);
    std::printf("peak memory             %ld kB after %ld records, %ld kB after %ld\n", small.peakAfter,
                records / 10, full.peakAfter, records);
  } catch (const rt::QuitRequest& q) {
    return q.exitCode;
  }
  return 0;
}
