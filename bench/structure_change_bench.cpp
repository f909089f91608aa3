// Widening PRODUTO of an item table with a memo, against copying the same .DBF and .DBT bytes
// with plain file I/O in the same run.
//   build/bench/structure_change_bench [records]   (default 1000000)
// Prints both times, their ratio (target: within 1.5x), and the peak memory after a small and
// after the full table (it must not grow with the table's size).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/tables/structure_change.h"
#include "platform/runtime/error.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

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
  store.close(a->number());
}

void plainCopy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> buf(1 << 16);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
    out.write(buf.data(), in.gcount());
  out.flush();
}

struct Result {
  double copy = 0, widen = 0;
  long peakAfter = 0;
};

Result measure(const fs::path& folder, long records) {
  fs::create_directories(folder);
  fs::current_path(folder);
  makeItemTable("RIITEM.DBF", records);
  Result r;
  auto t0 = Clock::now();
  plainCopy("RIITEM.DBF", "COPIA.DBF");
  plainCopy("RIITEM.DBT", "COPIA.DBT");
  auto t1 = Clock::now();
  rt::Value request = rt::list("PRODUTO", "C", 20, 0);
  tables::StructureChangeOptions options;
  options.allowWiden = true;
  bool ok = tables::changeStructure("RIITEM", request, options);
  auto t2 = Clock::now();
  if (!ok) std::fprintf(stderr, "the structure change failed\n");
  r.copy = seconds(t0, t1);
  r.widen = seconds(t1, t2);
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
    std::printf("records            %ld\n", records);
    std::printf("plain copy         %.3f s\n", full.copy);
    std::printf("widen PRODUTO      %.3f s\n", full.widen);
    std::printf("ratio              %.2fx (target 1.5x)\n", full.widen / full.copy);
    std::printf("peak memory        %ld kB after %ld records, %ld kB after %ld\n", small.peakAfter, records / 10,
                full.peakAfter, records);
  } catch (const rt::QuitRequest& q) {
    return q.exitCode;
  }
  return 0;
}
