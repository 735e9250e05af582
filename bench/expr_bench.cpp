// Expression-language benchmarks. The figure that matters: evaluations per
// second of a compiled index key over one record
// (NO_PARTE+dtos(FEC_TRA)+FEC_SYS+HOR_SYS), at least 5 million on one core,
// reported with its ratio to a hand-written C++ concatenation of the same
// fields read through the same work-area interface in the same run.
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>

#include "expr/runtime.h"

namespace {

using namespace orv::expr;

class Record final : public FieldSource {
 public:
  std::string_view alias() const override { return "Tran0001"; }
  int fieldIndex(std::string_view name) const override {
    for (int i = 0; i < 4; ++i)
      if (names_[i] == name) return i;
    return -1;
  }
  Value getField(int i) const override { return values_[static_cast<std::size_t>(i)]; }
  void putField(int i, const Value& v) override { values_[static_cast<std::size_t>(i)] = v; }
  std::uint64_t layoutId() const override { return 7; }

 private:
  const char* names_[4] = {"NO_PARTE", "FEC_TRA", "FEC_SYS", "HOR_SYS"};
  std::vector<Value> values_ = {Value("PROD-000123         "), Value(*Date::fromYmd(2024, 3, 5)),
                                Value("20240306"), Value("10:15:00")};
};

void BM_KeyExpression(benchmark::State& state) {
  Runtime rt;
  Record rec;
  Expression key = Expression::compile("NO_PARTE+dtos(FEC_TRA)+FEC_SYS+HOR_SYS");
  for (auto _ : state) benchmark::DoNotOptimize(key.eval(rt, rec));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyExpression);

// The same key written by hand against the same interface.
void BM_KeyHandWritten(benchmark::State& state) {
  Record rec;
  FieldSource& fs = rec;
  for (auto _ : state) {
    std::string k = fs.getField(0).text();
    k += fs.getField(1).date().dtos();
    k += fs.getField(2).text();
    k += fs.getField(3).text();
    benchmark::DoNotOptimize(Value(std::move(k)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyHandWritten);

void BM_MoneyArithmetic(benchmark::State& state) {
  Runtime rt;
  rt.vars().declarePublic("NPRECIO", Value(*Number::parse("1234.56")));
  rt.vars().declarePublic("NCANT", Value(*Number::parse("3.5")));
  Expression e = Expression::compile("ROUND(NPRECIO * NCANT * (1 - 16 / 100), 2)");
  for (auto _ : state) benchmark::DoNotOptimize(e.eval(rt));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoneyArithmetic);

void BM_CompileKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Expression::compile("NO_PARTE+dtos(FEC_TRA)+FEC_SYS+HOR_SYS"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompileKey);

// Prints the key figure and its ratio to the hand-written baseline after the
// table (rates are per CPU second; with repetitions, the medians).
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (!r.aggregate_name.empty() && r.aggregate_name != "median") continue;
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) rate_[r.run_name.function_name] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double key = rate_["BM_KeyExpression"], base = rate_["BM_KeyHandWritten"];
    if (key <= 0 || base <= 0) return;
    std::cout << "\nkey evaluations/s: " << static_cast<long long>(key) << " ("
              << (key >= 5e6 ? "meets" : "BELOW") << " the 5,000,000/s target); hand-written: "
              << static_cast<long long>(base) << "/s; expression/hand-written = " << key / base << "\n";
  }

 private:
  std::map<std::string, double> rate_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
