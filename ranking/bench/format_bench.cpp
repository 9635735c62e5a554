// The number formatters of the lists, in ns per number, over the figures of
// dividers as a report lists them: 12 V to 5 V under a 35 kOhm load, legs of
// one or two E24 parts from 10 Ohm to 10 MOhm, within 5 % of the target.
// The CSV and JSON write 7 shortest numbers a row (the ohms come with the
// names), the table 9 fixed ones: ohms and Ri with 3 decimals, volts and
// percents with 4, milliamps with 6.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "figures.h"
#include "output.h"
#include "shortest.h"

namespace {

constexpr double kE24[] = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                           3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};

struct Columns {
  std::vector<double> shortest;  // vo, vo_load, error_pct, worst_low, worst_high, current_ma, ri_ohms
  std::vector<double> ohms;      // upper_ohms, lower_ohms, ri_ohms: 3 decimals
  std::vector<double> volts;     // vo, vo_load, error_pct, worst_low, worst_high: 4 decimals
  std::vector<double> milliamps; // current_ma: 6 decimals
};

const Columns& Figures10k() {
  static const Columns columns = [] {
    Columns c;
    std::mt19937_64 random(23);
    auto part = [&random] {
      return PartLeg(kE24[random() % 24] * std::pow(10.0, static_cast<double>(1 + random() % 6)));
    };
    auto leg = [&] {
      switch (random() % 3) {
        case 0: return part();
        case 1: return SeriesLeg(part(), part());
        default: return ParallelLeg(part(), part());
      }
    };
    const Circuit circuit{12, 5, true, 35000, 0.01};
    while (c.milliamps.size() < 10000) {
      const Figures f = ComputeFigures(circuit, leg(), leg());
      if (!(std::fabs(f.errorPct) < 5)) continue;
      c.shortest.insert(c.shortest.end(), {f.vo, f.voLoad, f.errorPct, f.worstLow, f.worstHigh, f.currentMa, f.riOhms});
      c.ohms.insert(c.ohms.end(), {f.upperOhms, f.lowerOhms, f.riOhms});
      c.volts.insert(c.volts.end(), {f.vo, f.voLoad, f.errorPct, f.worstLow, f.worstHigh});
      c.milliamps.push_back(f.currentMa);
    }
    return c;
  }();
  return columns;
}

template <typename Format>
void PerNumber(benchmark::State& state, const std::vector<double>& values, Format&& format) {
  char text[kFixedTextBytes];
  for (auto _ : state) {
    for (double v : values) {
      char* end = format(v, text);
      benchmark::DoNotOptimize(end);
      benchmark::ClobberMemory();
    }
  }
  // The inverse of the rate of numbers: seconds per number, "24.5ns".
  state.counters["per_number"] = benchmark::Counter(
      static_cast<double>(values.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ShortestText(benchmark::State& state) {
  PerNumber(state, Figures10k().shortest, [](double v, char* out) { return ShortestText(v, out); });
}
BENCHMARK(BM_ShortestText);

// The standard library's shortest form, which ShortestText matches byte for byte.
void BM_StdToCharsShortest(benchmark::State& state) {
  PerNumber(state, Figures10k().shortest,
            [](double v, char* out) { return std::to_chars(out, out + kShortestTextBytes, v).ptr; });
}
BENCHMARK(BM_StdToCharsShortest);

const std::vector<double>& FixedColumn(int decimals) {
  const Columns& c = Figures10k();
  return decimals == 3 ? c.ohms : decimals == 4 ? c.volts : c.milliamps;
}

void BM_FixedText(benchmark::State& state) {
  const int decimals = static_cast<int>(state.range(0));
  PerNumber(state, FixedColumn(decimals), [decimals](double v, char* out) { return FixedText(v, decimals, out); });
}
BENCHMARK(BM_FixedText)->Arg(3)->Arg(4)->Arg(6);

// printf's "%.*f", the bytes FixedText writes.
void BM_Snprintf(benchmark::State& state) {
  const int decimals = static_cast<int>(state.range(0));
  PerNumber(state, FixedColumn(decimals), [decimals](double v, char* out) {
    return out + std::snprintf(out, kFixedTextBytes, "%.*f", decimals, v);
  });
}
BENCHMARK(BM_Snprintf)->Arg(4);

}  // namespace
