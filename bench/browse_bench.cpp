// The table browse over an indexed table of a million records, page by page, at the top, in
// the middle and at the end of the order: each page moves the browse by its height, draws the
// rows and asks the key position and count (the scroll bar). What a page costs must not
// depend on where it is; the ratios middle/top and end/top are printed (1.0 is the goal).
// The middle is measured again with heading and footing separators and a footing row (fewer
// data rows; the ratio per page is printed). The same is then measured as the library browses a
// table: the work-area source of lib/tables and the table editor's key routine drawing its
// scroll bar at every page.
//   build/bench/browse_bench [--records=N]   (default 1000000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "lib/table_editor/table_editor.h"
#include "lib/tables/area_browse.h"
#include "platform/screen/browse.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The browse's skipper over a work area: one record at a time, stopping at either end.
scr::BrowseSource areaSource(ts::WorkArea& w) {
  scr::BrowseSource s;
  s.skip = [&w](long long n) {
    long long moved = 0;
    while (moved < n) {
      w.skip(1);
      if (w.eof()) {
        w.skip(-1);
        break;
      }
      ++moved;
    }
    while (moved > n) {
      w.skip(-1);
      if (w.bof()) break;
      --moved;
    }
    return moved;
  };
  s.goTop = [&w] { w.goTop(); };
  s.goBottom = [&w] { w.goBottom(); };
  s.empty = [&w] { return w.recCount() == 0; };
  s.position = [&w] { return static_cast<long long>(w.keyNo()); };
  s.count = [&w] { return static_cast<long long>(w.keyCount()); };
  return s;
}

// Microseconds per page for `pages` pages alternately down and up from where the browse is;
// with an editor, its idle call (the scroll bar) after each page.
double timePages(scr::Browse& b, int pages, tabedit::TableEditor* editor = nullptr) {
  auto start = Clock::now();
  unsigned long long sink = 0;
  for (int i = 0; i < pages; ++i) {
    if (i % 2 == 0) b.pageDown();
    else b.pageUp();
    b.stabilise();
    if (editor) (*editor)(0, b.colPos(), b);
    sink += static_cast<unsigned long long>(b.source().position() + b.source().count());
  }
  double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / pages;
  if (sink == 42) std::puts("");  // keeps the position queries from being optimised away
  return us;
}

}  // namespace

int main(int argc, char** argv) {
  long records = 1000000;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--records=", 10) == 0) records = std::atol(argv[i] + 10);
  scr::useScreenBackend(std::make_unique<scr::MemoryBackend>());
  fs::path dir = fs::temp_directory_path() / ("browse-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "ITEM").string();

  auto t0 = Clock::now();
  ts::store().create(path, {{"CODIGO", 'C', 10, 0}, {"DESCRICAO", 'C', 30, 0}});
  ts::OpenRequest open;
  open.path = path;
  open.mode = ts::OpenMode::Exclusive;
  if (!ts::store().open(open)) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  ts::WorkArea& w = *ts::store().currentArea();
  for (long i = 1; i <= records; ++i) {
    long code = (i * 7919L) % records;  // index order differs from record order
    w.appendBlank();
    w.fieldPut(1, rt::Value("P" + std::to_string(1000000000L + code).substr(1)));
    w.fieldPut(2, rt::Value("Item " + std::to_string(i)));
  }
  if (!w.createIndex({"CODIGO", "CODIGO"})) {
    std::fprintf(stderr, "cannot index\n");
    return 1;
  }
  double setup = std::chrono::duration<double>(Clock::now() - t0).count();
  auto t1 = Clock::now();
  unsigned long long keys = w.keyCount();  // the first count reads every index page once
  double firstCount = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();

  scr::Browse b(1, 0, 23, 79, areaSource(w));
  b.addColumn({"Codigo", [&w] { return w.fieldGet("CODIGO"); }, "", 0, ""});
  b.addColumn({"Descricao", [&w] { return w.fieldGet("DESCRICAO"); }, "", 0, ""});
  const int pages = 2000;

  b.goTop();
  b.stabilise();
  timePages(b, 50);  // warm up: remembered index sizes, page cache
  double top = timePages(b, pages);

  w.seek(rt::Value("P" + std::to_string(1000000000L + records / 2).substr(1)), true, false);
  b.refreshAll();
  b.stabilise();
  timePages(b, 50);
  double middle = timePages(b, pages);

  b.goBottom();
  b.stabilise();
  for (int i = 0; i < 3; ++i) b.pageUp(), b.stabilise();  // room for a whole page down
  timePages(b, 50);
  double end = timePages(b, pages);

  std::printf("browse of %ld indexed records (%llu keys; set-up %.1f s; first key count %.1f ms), %d pages each:\n",
              records, keys, setup, firstCount, pages);
  std::printf("  top    %8.1f us per page   (baseline)\n", top);
  std::printf("  middle %8.1f us per page   ratio %.2f\n", middle, middle / top);
  std::printf("  end    %8.1f us per page   ratio %.2f\n", end, end / top);

  // The same with the rest of the frame: separators and a footing row, drawn once at layout.
  scr::Browse f(1, 0, 23, 79, areaSource(w));
  f.addColumn({"Codigo", [&w] { return w.fieldGet("CODIGO"); }, "", 0, "", {}, "Total"});
  f.addColumn({"Descricao", [&w] { return w.fieldGet("DESCRICAO"); }, "", 0, ""});
  f.setHeadingSeparator("\xCD\xD1\xCD");
  f.setFootingSeparator("\xC4\xC1\xC4");
  w.seek(rt::Value("P" + std::to_string(1000000000L + records / 2).substr(1)), true, false);
  f.refreshAll();
  f.stabilise();
  timePages(f, 50);
  double framed = timePages(f, pages);
  std::printf("with separators and a footing row (%d data rows instead of %d):\n", f.rowCount(), b.rowCount());
  std::printf("  middle %8.1f us per page   ratio to the plain middle %.2f\n", framed, framed / middle);

  // Through the work area, as the table editor browses it (scroll bar from the key position).
  const int area = w.number();
  scr::Browse e(1, 0, 23, 78, tables::areaBrowseSource(area));
  e.addColumn(tabedit::fieldColumn(area, 1, "Codigo"));
  e.addColumn(tabedit::fieldColumn(area, 2, "Descricao"));
  tabedit::EditorOptions options;
  options.scrollBar = true;
  options.columnFile = "";
  tabedit::TableEditor editor(std::move(options));
  e.goTop();
  e.stabilise();
  timePages(e, 50, &editor);
  double eTop = timePages(e, pages, &editor);
  w.seek(rt::Value("P" + std::to_string(1000000000L + records / 2).substr(1)), true, false);
  e.refreshAll();
  e.stabilise();
  timePages(e, 50, &editor);
  double eMiddle = timePages(e, pages, &editor);
  e.goBottom();
  e.stabilise();
  for (int i = 0; i < 3; ++i) e.pageUp(), e.stabilise();
  timePages(e, 50, &editor);
  double eEnd = timePages(e, pages, &editor);
  std::printf("through the work area with the editor's scroll bar:\n");
  std::printf("  top    %8.1f us per page   ratio to the plain top %.2f\n", eTop, eTop / top);
  std::printf("  middle %8.1f us per page   ratio %.2f\n", eMiddle, eMiddle / eTop);
  std::printf("  end    %8.1f us per page   ratio %.2f\n", eEnd, eEnd / eTop);
  ts::store().closeAll();
  fs::remove_all(dir);
  return 0;
}
