#include <benchmark/benchmark.h>

#include "calc/candidates.h"
#include "calc/fast_search.h"
#include "calc/run.h"
#include "calc/search.h"
#include "arith/extended.h"

namespace {

// Building the candidate set: the derivation the run does once before its search.
void BM_DeriveCandidates(benchmark::State& state) {
  Txset* base = NewSet();
  Txset* scratch = NewSet();
  baseSet = base;
  for (auto _ : state) {
    BuildBaseline();
    CombinePairs(*base, kSeriesMode, *scratch);
    AppendSet(*base, *scratch);
    benchmark::DoNotOptimize(base->count);
  }
  ReleaseSet(scratch);
  ReleaseSet(base);
  baseSet = nullptr;
}
BENCHMARK(BM_DeriveCandidates);

// The merged set of a run, for the search's own steps.
class MergedSet : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State&) override {
    baseSet = NewSet();
    BuildBaseline();
    parallelSet = NewSet();
    seriesSet = NewSet();
    DerivePairs();
  }
  void TearDown(benchmark::State&) override { ReleaseSet(baseSet); }
};

BENCHMARK_F(MergedSet, SortByValue)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SortByValue(*baseSet));
}

// Every row of the run with no results (24, 5, 0.001, 10, 0.5, 2000, 1): the
// edge searches alone.
BENCHMARK_F(MergedSet, PrunedRowsWithoutResults)(benchmark::State& state) {
  Vin = 24, Vout = 5, accuracy = 0.001f, RloadK = 10, Pmax = 0.5f, RiMax = 2000, RiMin = 1;
  const PrunedSearch pruned = PreparePrunedSearch(*baseSet);
  LoadMaskedFloatEnvironment();
  RowOutcome row;
  for (auto _ : state) {
    for (int32_t u = 0; u < baseSet->count; ++u) PrunedRow(*baseSet, pruned, u, row);
    benchmark::DoNotOptimize(row.accepted.data());
  }
  LoadTrappingFloatEnvironment();
  state.SetItemsProcessed(state.iterations() * baseSet->count);
}

// Every progress line's number of a run.
BENCHMARK_F(MergedSet, ProgressNumbers)(benchmark::State& state) {
  for (auto _ : state) {
    for (int32_t u = 0; u < baseSet->count; ++u) benchmark::DoNotOptimize(ProgressNumber(u, baseSet->count));
  }
  state.SetItemsProcessed(state.iterations() * baseSet->count);
}

}  // namespace
