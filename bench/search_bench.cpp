#include <benchmark/benchmark.h>

#include "calc/candidates.h"

// Building the candidate set: the derivation the run does once before its search.
static void BM_DeriveCandidates(benchmark::State& state) {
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
