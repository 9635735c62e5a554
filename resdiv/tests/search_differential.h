// Differential check of the fast search's rows against the reference
// semantics: every pair in order, masked exceptions, the row ending at its
// first pair that raises a flag.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arith/extended.h"
#include "calc/acceptance.h"
#include "calc/pair_filter.h"
#include "calc/parameters.h"
#include "calc/pruning.h"

namespace testing_support {

inline std::string Hex(const Parameters& p) {
  char text[400];
  snprintf(text, sizeof text, "Vin %a Vout %a accuracy %a RloadK %a Pmax %a RiMax %a RiMin %a",
           static_cast<double>(p.Vin), static_cast<double>(p.Vout), static_cast<double>(p.accuracy),
           static_cast<double>(p.RloadK), static_cast<double>(p.Pmax), static_cast<double>(p.RiMax),
           static_cast<double>(p.RiMin));
  return text;
}

inline RowOutcome ReferenceRow(const Parameters& p, const Txset& set, int32_t u) {
  RowOutcome out;
  PairQuantities q;
  TakeFloatFlags();
  for (int32_t l = 0; l < set.count; ++l) {
    const bool accepted = EvaluatePair(p, set.cells[u], set.cells[l], q);
    if (const unsigned flags = TakeFloatFlags(); flags != 0) {
      out.trapLower = l;
      out.trapFlags = flags;
      break;
    }
    if (accepted) out.accepted.push_back({l, q});
  }
  return out;
}

inline bool SameQuantities(const PairQuantities& a, const PairQuantities& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether a row has the reference row's trap and accepted pairs, bit for bit;
// says where they part.
inline ::testing::AssertionResult SameRow(const RowOutcome& got, const RowOutcome& expected) {
  if (got.trapLower != expected.trapLower || got.trapFlags != expected.trapFlags)
    return ::testing::AssertionFailure() << "trap at " << got.trapLower << " flags " << got.trapFlags
                                         << ", expected at " << expected.trapLower << " flags "
                                         << expected.trapFlags;
  for (size_t i = 0; i < std::max(got.accepted.size(), expected.accepted.size()); ++i) {
    const int32_t gotLower = i < got.accepted.size() ? got.accepted[i].lower : -1;
    const int32_t expectedLower = i < expected.accepted.size() ? expected.accepted[i].lower : -1;
    if (gotLower != expectedLower)
      return ::testing::AssertionFailure() << "accepted pair " << i << ": lower " << gotLower << ", expected "
                                           << expectedLower << " (-1: none)";
    if (!SameQuantities(got.accepted[i].q, expected.accepted[i].q))
      return ::testing::AssertionFailure() << "quantities differ at lower " << gotLower;
  }
  return ::testing::AssertionSuccess();
}

// Where the filter decided, whether it agrees with the extended evaluation.
inline ::testing::AssertionResult AgreesWhereDecided(const PairFilter& filter, const Parameters& p, const Txset& set,
                                                     int32_t u, int32_t l, bool& decided) {
  PairQuantities filtered, evaluated;
  const FilterVerdict verdict = FilterPair(filter, u, l, filtered);
  decided = verdict != FilterVerdict::kUndecided;
  TakeFloatFlags();
  const bool accepted = EvaluatePair(p, set.cells[u], set.cells[l], evaluated);
  const unsigned flags = TakeFloatFlags();
  if (!decided) return ::testing::AssertionSuccess();
  if (flags != 0) return ::testing::AssertionFailure() << "decided, but the evaluation raised " << flags;
  if ((verdict == FilterVerdict::kAccepted) != accepted)
    return ::testing::AssertionFailure() << "verdict " << (accepted ? "rejected" : "accepted") << ", expected "
                                         << (accepted ? "accepted" : "rejected");
  if (accepted && !SameQuantities(filtered, evaluated))
    return ::testing::AssertionFailure() << "quantities differ";
  return ::testing::AssertionSuccess();
}

// What a draw aims at.
enum class DrawAim : uint8_t {
  kRealistic,      // coherent sets, half of them with awkward values
  kPowerDeciding,  // wide voltage and Ri windows: tests C and D decide
  kInfiniteVin,    // Vin infinite: the rows of uniform pairs, and their traps
};

// Draws parameter sets from realistic values and the awkward ones.
class ParameterDraw {
 public:
  explicit ParameterDraw(uint32_t seed) : random_(seed) {}

  Parameters Next(DrawAim aim) {
    switch (aim) {
      case DrawAim::kRealistic:
        return Next();
      case DrawAim::kPowerDeciding:
        return NextPowerDeciding();
      case DrawAim::kInfiniteVin:
        return NextInfiniteVin();
    }
    return Next();
  }

  // The powers of the set's pairs at Vin 1 span about 2^-21 to 1/4 W, times
  // Vin^2: Pmax is drawn log-uniformly across that span, now and then 0 or
  // denormal, with the other tests open or nearly so.
  Parameters NextPowerDeciding() {
    Parameters p;
    p.Vin = std::ldexp(Uniform(1, 2), std::uniform_int_distribution<int>(-110, 40)(random_)) *
            (Chance(20) ? -1.0f : 1.0f);
    if (Chance(5)) p.Vin = 0;
    p.Vout = p.Vin * Uniform(0.05f, 0.95f);
    if (!(p.Vout != 0)) p.Vout = 1;
    p.accuracy = Chance(50) ? Uniform(0.5f, 2) : Uniform(0.01f, 0.2f);
    p.RloadK = Chance(50) ? kInf : Uniform(0.5f, 5000);
    const float scale = std::ldexp(1.0f, std::uniform_int_distribution<int>(-24, -2)(random_)) * Uniform(1, 2);
    const auto Vin = static_cast<double>(p.Vin);
    p.Pmax = static_cast<float>(Vin * Vin * static_cast<double>(scale));
    if (Chance(5)) p.Pmax = Pick({0.0f, -1.0f, 1e-45f, kInf});
    p.RiMin = Chance(70) ? 0 : Uniform(0, 1000);
    p.RiMax = Chance(70) ? kInf : p.RiMin + Uniform(100, 1e6f);
    return p;
  }

  // Vin infinite; Vout finite, 0 or -0 now and then; a load of either sign.
  Parameters NextInfiniteVin() {
    Parameters p = Next();
    p.Vin = Chance(50) ? kInf : -kInf;
    p.Vout = Pick({0.0f, -0.0f, 5.0f, -5.0f, 1e-40f});
    p.accuracy = Pick({0.0f, 0.02f, 1.0f, kInf, -kInf});
    if (Chance(20)) p.RloadK = Pick({0.0f, -35.0f, kInf});
    return p;
  }

  // A coherent, realistic set; half of them get one or two awkward values.
  Parameters Next() {
    Parameters p;
    p.Vin = Uniform(1, 30) * (Chance(20) ? -1.0f : 1.0f);
    p.Vout = p.Vin * Uniform(0.05f, 0.95f);
    p.accuracy = Uniform(0.001f, 0.1f);
    p.RloadK = Uniform(0.5f, 500);
    p.Pmax = Uniform(0.01f, 1);
    p.RiMin = Uniform(0, 2000);
    p.RiMax = p.RiMin + Uniform(100, 100000);
    if (Chance(10)) {  // output of the other sign: only a wide accuracy accepts anything
      p.Vout = -p.Vout;
      p.accuracy = Uniform(1, 4);
    }
    float* fields[] = {&p.Vin, &p.Vout, &p.accuracy, &p.RloadK, &p.Pmax, &p.RiMax, &p.RiMin};
    for (int k = Chance(50) ? std::uniform_int_distribution<int>(1, 2)(random_) : 0; k > 0; --k) {
      const int field = std::uniform_int_distribution<int>(0, 6)(random_);
      *fields[field] = Awkward(field);
    }
    return p;
  }

 private:
  float Pick(std::initializer_list<float> values) {
    std::uniform_int_distribution<size_t> index(0, values.size() - 1);
    return *(values.begin() + index(random_));
  }
  float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }
  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }
  float Awkward(int field) {
    switch (field) {
      case 0:
      case 1:  // voltages
        return Pick({0.0f, -0.0f, 1e-45f, -1e-40f, 3e38f, -3e38f, 1e20f, 0x1p40f, kInf, -kInf});
      case 2:  // accuracy
        return Pick({0.0f, -0.01f, -1.0f, 1.0f, 100.0f, 1e-7f, kInf});
      case 3:  // load
        return Pick({0.0f, -35.0f, -0.005f, 1e-40f, 1e-30f, 3e38f, kInf, -kInf});
      case 4:  // power
        return Pick({0.0f, -1.0f, 1e-30f, 3e38f, kInf});
      default:  // resistance bounds
        return Pick({0.0f, -1.0f, 5.0f, 1e-30f, 3e38f, kInf, -kInf});
    }
  }

  static constexpr float kInf = std::numeric_limits<float>::infinity();
  std::mt19937 random_;
};

// Compares sampled rows of each drawn parameter set, each row the way the
// search computes it; prints the failing set in hex.
inline void CompareRows(const Txset& set, uint32_t seed, int sets, int uppersPerSet,
                        DrawAim aim = DrawAim::kRealistic) {
  ParameterDraw draw(seed);
  std::mt19937 pick(seed + 1);
  std::uniform_int_distribution<int32_t> upperIndex(0, set.count - 1);
  const FloatModeScope masked(FloatMode::kMasked);
  for (int s = 0; s < sets; ++s) {
    const Parameters p = draw.Next(aim);
    const bool pruned = InPrunedDomain(p, set);
    const bool uniform = !pruned && InUniformDomain(p, set);
    // Prepared from these parameters, as the search prepares it.
    const PrunedSearch search = pruned ? PreparePrunedSearch(p, set) : PrunedSearch{};
    const PairFilter filter = pruned || uniform ? PairFilter{} : PreparePairFilter(p, set);
    for (int k = 0; k < uppersPerSet; ++k) {
      const int32_t u = upperIndex(pick);
      const RowOutcome expected = ReferenceRow(p, set, u);
      RowOutcome got;
      if (pruned) {
        PrunedRow(p, set, search, u, got);
      } else if (uniform) {
        UniformRow(p, set, u, got);
      } else {
        ExhaustiveRow(filter, p, set, u, got);
      }
      ASSERT_TRUE(SameRow(got, expected)) << Hex(p) << " upper " << u;
    }
  }
}

}  // namespace testing_support
