// The progress line of a structure change: the bottom row is redrawn once per record copied.
// Drawing goes to the cell grid and the terminal is refreshed at a bounded rate, so the
// redraws must cost far less than the copy itself. Baseline measured in the same run: a plain
// buffered copy of 1 000 000 fixed-width records from one file to another, widening one field
// (what the copy of a structure change does at the least).
//
// Prints: copy seconds (plain, and through the table store as the engine copies), draw seconds
// with the real refresh policy (a terminal-like backend that turns every changed row into
// escape sequences and UTF-8 text and writes it out), the same draw with a refresh forced
// after every write, and the ratios draw/copy. Processor time, not wall time: the machine is
// shared.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kOldWidth = 64;
constexpr int kNewWidth = 69;  // a 15-character field widened to 20

// Renders changed rows as a terminal adapter would (cursor move, colour, UTF-8 text) and
// writes them to a sink, so a refresh costs what a real one costs on our side.
class RenderingBackend : public scr::Backend {
 public:
  explicit RenderingBackend(std::FILE* sink) : sink_(sink) {}
  void present(const scr::Frame& frame) override {
    std::string out;
    for (int r : frame.changedRows) {
      out += "\x1b[" + std::to_string(r + 1) + ";1H";
      int attr = -1;
      for (int c = 0; c < frame.cols; ++c) {
        const scr::Cell& cell = frame.cells[static_cast<std::size_t>(r * frame.cols + c)];
        if (cell.attr != attr) {
          attr = cell.attr;
          out += "\x1b[3" + std::to_string(attr & 7) + ";4" + std::to_string((attr >> 4) & 7) + "m";
        }
        out += rt::cp850ToUtf8(std::string_view(&cell.ch, 1));
      }
    }
    std::fwrite(out.data(), 1, out.size(), sink_);
    ++presents;
  }
  scr::ReadOutcome read(std::string&, int) override { return scr::ReadOutcome::TimedOut; }
  std::int64_t nowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  long presents = 0;

 private:
  std::FILE* sink_;
};

// Processor time of this process: the machine is shared, so wall time would measure the others.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

std::filesystem::path makeSource() {
  auto path = std::filesystem::temp_directory_path() / "ampliar_screen_bench_src.dat";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::string rec(kOldWidth, ' ');
  for (int i = 0; i < kRecords; ++i) {
    std::snprintf(rec.data(), rec.size(), " %015d%-40s", i, "DESCRICAO DO PRODUTO");
    rec[kOldWidth - 1] = ' ';
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  std::fclose(f);
  return path;
}

// The copy: read each record, widen the field at offset 1 from 15 to 20 characters, write it.
double copyRecords(const std::filesystem::path& src, const std::filesystem::path& dst) {
  double start = cpuSeconds();
  std::FILE* in = std::fopen(src.c_str(), "rb");
  std::FILE* out = std::fopen(dst.c_str(), "wb");
  char oldRec[kOldWidth];
  char newRec[kNewWidth];
  while (std::fread(oldRec, 1, kOldWidth, in) == kOldWidth) {
    newRec[0] = oldRec[0];
    std::memcpy(newRec + 1, oldRec + 1, 15);
    std::memset(newRec + 16, ' ', 5);
    std::memcpy(newRec + 21, oldRec + 16, kOldWidth - 16);
    std::fwrite(newRec, 1, kNewWidth, out);
  }
  std::fclose(in);
  std::fclose(out);
  return cpuSeconds() - start;
}

// The same copy through the table store, as the structure change engine makes it: a DBF
// source with a 15-character PRODUTO, copied field by field into a table where it has 20.
double copyThroughTableStore(const std::filesystem::path& folder) {
  ts::TableStructure from = {{"PRODUTO", 'C', 15, 0}, {"DESCRICAO", 'C', 40, 0}, {"QTDE", 'N', 12, 2}};
  ts::TableStructure to = from;
  to[0].length = 20;
  auto src = (folder / "BENCHSRC.DBF").string();
  auto dst = (folder / "BENCHDST.DBF").string();
  auto& store = ts::store();
  store.create(src, from);
  store.open({src, "ORIGEM", ts::OpenMode::Exclusive, true, ""});
  ts::WorkArea* in = store.currentArea();
  for (int i = 0; i < kRecords; ++i) {
    in->appendBlank();
    in->fieldPut(1, rt::Value(std::to_string(i)));
    in->fieldPut(2, rt::Value("DESCRICAO DO PRODUTO"));
    in->fieldPut(3, rt::Value(i));
  }
  in->flush();
  store.create(dst, to);
  store.open({dst, "DESTINO", ts::OpenMode::Exclusive, true, ""});
  ts::WorkArea* out = store.currentArea();
  double start = cpuSeconds();
  for (in->goTop(); !in->eof(); in->skip()) {
    out->appendBlank();
    for (int f = 1; f <= 3; ++f) out->fieldPut(f, in->fieldGet(f));
  }
  out->flush();
  double spent = cpuSeconds() - start;
  store.closeAll();
  std::filesystem::remove(src);
  std::filesystem::remove(dst);
  return spent;
}

// The progress line: the bottom row rewritten once per record, "Copiando registro n de total".
double drawProgress(scr::Screen& s, bool refreshEveryWrite, int records) {
  double start = cpuSeconds();
  std::string line = rt::padRight("Copiando registro ", 80);
  const std::string total = " de " + std::to_string(kRecords);
  for (int i = 1; i <= records; ++i) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    std::size_t at = 18;
    line.replace(at, std::string::npos, digits, static_cast<std::size_t>(end - digits));
    line += total;
    line.resize(80, ' ');
    s.write(24, 0, line, "N/W");
    if (refreshEveryWrite) s.refresh();
  }
  s.refresh();
  return cpuSeconds() - start;
}

void BM_ProgressLinePerRecord(benchmark::State& state) {
  auto src = makeSource();
  auto dst = std::filesystem::temp_directory_path() / "ampliar_screen_bench_dst.dat";
  std::FILE* sink = std::fopen("/dev/null", "wb");
  for (auto _ : state) {
    double copy = copyRecords(src, dst);
    double engineCopy = copyThroughTableStore(std::filesystem::temp_directory_path());
    auto backend = std::make_unique<RenderingBackend>(sink);
    RenderingBackend* b = backend.get();
    scr::Screen bounded(std::move(backend));
    double draw = drawProgress(bounded, false, kRecords);
    long presents = b->presents;

    // The same with a refresh after every write, on a tenth of the records (scaled up).
    auto backend2 = std::make_unique<RenderingBackend>(sink);
    scr::Screen eager(std::move(backend2));
    double eagerDraw = drawProgress(eager, true, kRecords / 10) * 10;

    state.counters["copy_s"] = copy;
    state.counters["draw_s"] = draw;
    state.counters["draw_per_copy"] = draw / copy;
    state.counters["presents"] = static_cast<double>(presents);
    state.counters["eager_draw_s"] = eagerDraw;
    state.counters["eager_per_copy"] = eagerDraw / copy;
    state.counters["store_copy_s"] = engineCopy;
    state.counters["draw_per_store_copy"] = draw / engineCopy;
    std::printf("\n%d records, processor seconds:\n"
                "  plain buffered copy (baseline)        %.3f\n"
                "  copy through the table store          %.3f\n"
                "  progress line per record (%ld refreshes) %.3f = %.3f of the plain copy, %.3f of the store copy\n"
                "  refreshing after every write          %.3f = %.3f of the plain copy, %.3f of the store copy\n",
                kRecords, copy, engineCopy, presents, draw, draw / copy, draw / engineCopy, eagerDraw,
                eagerDraw / copy, eagerDraw / engineCopy);
  }
  std::fclose(sink);
  std::filesystem::remove(src);
  std::filesystem::remove(dst);
}
BENCHMARK(BM_ProgressLinePerRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
