#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "arith/extended.h"
#include "calc/candidates.h"
#include "calc/parameters.h"
#include "calc/pruning.h"
#include "calc/reference_search.h"
#include "calc/value_order.h"

namespace {

// Building the candidate set: the derivation the run does once before its search.
void BM_DeriveCandidates(benchmark::State& state) {
  const std::unique_ptr<Txset> base = NewSet();
  const std::unique_ptr<Txset> scratch = NewSet();
  for (auto _ : state) {
    BuildBaseline(*base);
    CombinePairs(*base, kSeriesMode, *scratch);
    AppendSet(*base, *scratch);
    benchmark::DoNotOptimize(base->count);
  }
}
BENCHMARK(BM_DeriveCandidates);

// The merged set of a run, for the search's own steps.
class MergedSet : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State&) override {
    merged = NewSet();
    BuildBaseline(*merged);
    DerivePairs(*merged, NewPairScratch());
  }
  void TearDown(benchmark::State&) override { merged.reset(); }
  std::unique_ptr<Txset> merged;
};

BENCHMARK_F(MergedSet, SortByValue)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SortByValue(*merged));
}

// Every row of the run with no results (24, 5, 0.001, 10, 0.5, 2000, 1): the
// edge searches alone.
BENCHMARK_F(MergedSet, PrunedRowsWithoutResults)(benchmark::State& state) {
  const Parameters p = {24, 5, 0.001f, 10, 0.5f, 2000, 1};
  const FloatModeScope masked(FloatMode::kMasked);
  const PrunedSearch pruned = PreparePrunedSearch(p, *merged);
  RowOutcome row;
  for (auto _ : state) {
    for (int32_t u = 0; u < merged->count; ++u) PrunedRow(p, *merged, pruned, u, row);
    benchmark::DoNotOptimize(row.accepted.data());
  }
  state.SetItemsProcessed(state.iterations() * merged->count);
}

// Rows evaluated pair by pair, of the input 5, 2.5, 1, -1e-45, 1, 1000, 999
// (every pair evaluated in full): through the double-precision filter
// (argument 1) or in extended precision alone (0), every 97th row.
void PairByPairRows(benchmark::State& state, const Txset& set) {
  const Parameters p = {5, 2.5f, 1, -1e-45f, 1, 1000, 999};
  const FloatModeScope masked(FloatMode::kMasked);
  const PairFilter filter = state.range(0) != 0 ? PreparePairFilter(p, set) : PairFilter{};
  RowOutcome row;
  int64_t pairs = 0;
  for (auto _ : state) {
    for (int32_t u = 0; u < set.count; u += 97) {
      ExhaustiveRow(filter, p, set, u, row);
      pairs += set.count;
    }
    benchmark::DoNotOptimize(row.accepted.data());
  }
  state.SetItemsProcessed(pairs);
}
BENCHMARK_DEFINE_F(MergedSet, PairByPairRows)(benchmark::State& state) { PairByPairRows(state, *merged); }
BENCHMARK_REGISTER_F(MergedSet, PairByPairRows)->Arg(0)->Arg(1);

// Every progress line's number of a run.
BENCHMARK_F(MergedSet, ProgressNumbers)(benchmark::State& state) {
  for (auto _ : state) {
    for (int32_t u = 0; u < merged->count; ++u) benchmark::DoNotOptimize(ProgressNumber(u, merged->count));
  }
  state.SetItemsProcessed(state.iterations() * merged->count);
}

}  // namespace
