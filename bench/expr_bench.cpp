// Index-key evaluation against reading the same field bytes: an index build evaluates its
// key once per record, so a compiled key should cost no more than a few field reads.
//
// The fields come from an in-memory record laid out as a DBF record (blank deletion flag,
// then fixed-width fields), decoded into values per read as the table store does. Prints each
// key's time as a multiple of one field read measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/expr/expr.h"
#include "platform/runtime/date.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/number.h"
#include "platform/runtime/text.h"

namespace {

struct FieldLayout {
  const char* name;
  char type;
  int offset;
  int length;
  int decimals;
};

// " " + REGISTRO C6 + ITEM C3 + PRODUTO C15 + DATA D8 + QTDE N14,5
constexpr FieldLayout kFields[] = {
    {"REGISTRO", 'C', 1, 6, 0}, {"ITEM", 'C', 7, 3, 0}, {"PRODUTO", 'C', 10, 15, 0},
    {"DATA", 'D', 25, 8, 0},    {"QTDE", 'N', 33, 14, 5},
};
constexpr int kRecordSize = 47;

class RecordFields : public rt::FieldAccess {
 public:
  RecordFields() {
    std::memcpy(record_, " 000123001PRODUTO-000042  20240506      12.50000", kRecordSize);
    rt::installFieldAccess(this);
  }
  ~RecordFields() override { rt::installFieldAccess(nullptr); }

  int currentArea() override { return 1; }
  int areaByAlias(std::string_view alias) override { return rt::upper(alias) == "ITENS" ? 1 : 0; }
  int fieldPos(int, std::string_view name) override {
    std::string n = rt::upper(name);
    for (std::size_t i = 0; i < std::size(kFields); ++i)
      if (n == kFields[i].name) return static_cast<int>(i + 1);
    return 0;
  }
  rt::Value fieldGet(int, int pos) override {
    const FieldLayout& f = kFields[pos - 1];
    std::string_view bytes(record_ + f.offset, static_cast<std::size_t>(f.length));
    switch (f.type) {
      case 'D': return rt::Value(rt::Date::fromDtos(bytes));
      case 'N': {
        rt::Number n = rt::readLeadingNumber(bytes);
        return rt::Value(rt::Number(n.value, f.decimals, f.length));
      }
      default: return rt::Value(bytes);
    }
  }
  void fieldPut(int, int, const rt::Value&) override {}
  std::uint64_t areaGeneration(int) override { return 1; }

 private:
  char record_[kRecordSize + 1] = {};
};

RecordFields& fields() {
  static RecordFields f;
  return f;
}

void BM_FieldRead(benchmark::State& state) {
  RecordFields& f = fields();
  for (auto _ : state) benchmark::DoNotOptimize(f.fieldGet(1, 1));
}
BENCHMARK(BM_FieldRead);

void evalKey(benchmark::State& state, const char* key) {
  fields();
  expr::Expression e = expr::compile(key);
  if (!e.valid()) {
    state.SkipWithError("key does not compile");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(e.eval());
}
void BM_Key_RegistroItem(benchmark::State& state) { evalKey(state, "REGISTRO + ITEM"); }
void BM_Key_DtosDataProduto(benchmark::State& state) { evalKey(state, "DTOS(DATA) + PRODUTO"); }
void BM_Key_StrQtde(benchmark::State& state) { evalKey(state, "STR(QTDE, 14, 5)"); }
BENCHMARK(BM_Key_RegistroItem);
BENCHMARK(BM_Key_DtosDataProduto);
BENCHMARK(BM_Key_StrQtde);

// What compiling per record would cost: the reason keys are compiled once.
void BM_CompileAndEvalEachRecord(benchmark::State& state) {
  fields();
  for (auto _ : state) benchmark::DoNotOptimize(expr::evaluate("REGISTRO + ITEM"));
}
BENCHMARK(BM_CompileAndEvalEachRecord);

// Collects each benchmark's time per iteration, so the ratios can be printed afterwards.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    auto base = times_.find("BM_FieldRead");
    if (base == times_.end() || base->second <= 0) return;
    std::printf("\nTime per evaluation as a multiple of one field read (%.1f ns of CPU time):\n", base->second);
    for (const auto& [name, t] : times_)
      if (name != "BM_FieldRead") std::printf("  %-30s %6.2f field reads\n", name.c_str(), t / base->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
