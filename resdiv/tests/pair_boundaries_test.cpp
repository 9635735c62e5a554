// One pair's evaluation to the bit: the stored quantities of pairs where the
// rounding to single changes the next step, and each test's boundary rows
// where it alone decides.  The expected values were computed apart from the
// program, step by step in x87 long double with a store to float at each
// stored quantity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "calc/acceptance.h"
#include "calc/parameters.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

std::string Hex(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(x));
  return text;
}

// Four pairs, one of each kind of upper and lower cell, where each of these
// shortcuts changes a stored quantity: Vo unrounded in a parallel cell's
// power, Id unrounded in a series cell's power, Vin - Vo rounded to single,
// Rlow unrounded in Voload, RloadK * 1000 rounded to single (RloadK 4.7).
const Tcell kSeries240430 = {0x1.d597p+17f, 0x1.d4cp+17f, 1, "(430-240000)"};
const Tcell kSeries2710 = {0x1.52cp+11f, 0x1.518p+11f, 1, "(2700-10)"};
const Tcell kSeries262000 = {0x1.ffb8p+17f, 0x1.86ap+17f, 1, "(62000-200000)"};
const Tcell kParallel91000 = {0x1.3ff5fep+16f, 0x1.6378p+16f, 0, "(91000||820000)"};
const Tcell kParallel36000 = {0x1.4ae1e2p+13f, 0x1.d4cp+13f, 0, "(36000||15000)"};
const Tcell kParallel3000 = {0x1.416db6p+11f, 0x1.77p+11f, 0, "(3000||18000)"};
const Tcell kParallel68000 = {0x1.fabb14p+14f, 0x1.e46p+15f, 0, "(68000||62000)"};
const Tcell kSeries6812 = {0x1.a9cp+12f, 0x1.a9p+12f, 1, "(6800-12)"};

TEST(PairQuantitiesToTheBit, StoredQuantitiesFeedTheNextStep) {
  struct Case {
    const Tcell& upper;
    const Tcell& lower;
    PairQuantities expected;  // Vo, Rlow, Voload, Ri, Id, Plower, Pupper
  };
  const Case cases[] = {
      {kSeries240430, kSeries2710,
       {0x1.11eb92p-3f, 0x1.adb92cp+10f, 0x1.5ce7c4p-4f, 0x1.4ef96ep+11f, 0x1.9e0384p-15f, 0x1.b95c42p-18f,
        0x1.328012p-11f}},
      {kSeries262000, kParallel91000,
       {0x1.6dd558p+1f, 0x1.15cf2cp+12f, 0x1.99fccp-3f, 0x1.e78286p+15f, 0x1.24b3d4p-15f, 0x1.78800ep-14f,
        0x1.fea942p-13f}},
      {kParallel36000, kParallel3000,
       {0x1.2c234ep+1f, 0x1.9f8546p+10f, 0x1.a0cc7ap+0f, 0x1.029ee4p+11f, 0x1.de161cp-11f, 0x1.e071p-10f,
        0x1.974b72p-8f}},
      {kParallel68000, kSeries6812,
       {0x1.0aa0d6p+1f, 0x1.5ba43ep+11f, 0x1.e5451cp-1f, 0x1.5fd88p+12f, 0x1.40a49p-12f, 0x1.4d5dd8p-11f,
        0x1.9fd21p-10f}},
  };
  const Parameters p = {12, 5, 1, 4.7f, 1e9f, 1e9f, 0};
  for (const Case& c : cases) {
    PairQuantities q{};
    ASSERT_TRUE(EvaluatePair(p, c.upper, c.lower, q)) << c.upper.name << " over " << c.lower.name;
    const struct {
      const char* name;
      float got, expected;
    } fields[] = {{"Vo", q.Vo, c.expected.Vo},         {"Rlow", q.Rlow, c.expected.Rlow},
                  {"Voload", q.Voload, c.expected.Voload}, {"Ri", q.Ri, c.expected.Ri},
                  {"Id", q.Id, c.expected.Id},         {"Plower", q.Plower, c.expected.Plower},
                  {"Pupper", q.Pupper, c.expected.Pupper}};
    for (const auto& f : fields)
      EXPECT_EQ(Hex(f.got), Hex(f.expected)) << f.name << " of " << c.upper.name << " over " << c.lower.name;
  }
}

// Each test at its boundary, the others passing comfortably: the bound equal
// to the stored quantity and one step of single on either side.  Accuracy 10
// keeps tests A and B clear, Pmax 1 lies far above every power here, and
// (0, 1e9) holds every Ri.
constexpr Parameters kClear = {12, 5, 10, 4.7f, 1, 1e9f, 0};

TEST(PairBoundaries, EachTestDecidesAlone) {
  auto with = [](void (*set)(Parameters&, float), float bound) {
    Parameters p = kClear;
    set(p, bound);
    return p;
  };
  auto pmax = [](Parameters& p, float bound) { p.Pmax = bound; };
  auto riMin = [](Parameters& p, float bound) { p.RiMin = bound; };
  auto riMax = [](Parameters& p, float bound) { p.RiMax = bound; };
  auto below = [](float x) { return std::nextafter(x, -kInf); };
  auto above = [](float x) { return std::nextafter(x, kInf); };
  // The series pair's larger power, Id^2 * 240000, as Plower or as Pupper.
  constexpr float kPower = 0x1.328012p-11f;
  // Ri of 240430 over 2710; the unrounded Ri lies above it.
  constexpr float kRiE = 0x1.4ef96ep+11f;
  // Ri of (470000-36) over (330000||270000); the unrounded Ri lies below it.
  const Tcell series470036 = {0x1.cb05p+18f, 0x1.cafcp+18f, 1, "(470000-36)"};
  const Tcell parallel330000 = {0x1.220ap+17f, 0x1.07acp+18f, 0, "(330000||270000)"};
  constexpr float kRiF = 0x1.b8cfacp+16f;
  // Test A: the least accuracy that the stored Vo of (20-15000) over
  // (36000-1100) passes with this Vout; the unrounded Vo would fail it.
  const Tcell series15020 = {0x1.d56p+13f, 0x1.d4cp+13f, 1, "(20-15000)"};
  const Tcell series37100 = {0x1.21d8p+15f, 0x1.194p+15f, 1, "(36000-1100)"};
  constexpr Parameters kTestA = {12, 0x1.0bfa98p+3f, 0x1.47adc8p-6f, 1000, 1, 1e9f, 0};
  // Test B: the least accuracy that the stored Voload of (680-130000) over
  // (120-1000) passes; the unrounded Voload would fail it.
  const Tcell series130680 = {0x1.fe78p+16f, 0x1.fbdp+16f, 1, "(680-130000)"};
  const Tcell series1120 = {0x1.18p+10f, 0x1.f4p+9f, 1, "(120-1000)"};
  constexpr Parameters kTestB = {12, 0x1.a98fa6p-4f, 0x1.414134p-6f, 1000, 1, 1e9f, 0};
  auto accuracyBelow = [&](Parameters p) {
    p.accuracy = below(p.accuracy);
    return p;
  };

  struct Case {
    const char* what;
    Parameters p;
    const Tcell& upper;
    const Tcell& lower;
    bool accepted;
  };
  const Case cases[] = {
      {"C: Pmax equal to Plower", with(pmax, kPower), kSeries2710, kSeries240430, false},
      {"C: Pmax one step above Plower", with(pmax, above(kPower)), kSeries2710, kSeries240430, true},
      {"C: Pmax one step below Plower", with(pmax, below(kPower)), kSeries2710, kSeries240430, false},
      {"D: Pmax equal to Pupper", with(pmax, kPower), kSeries240430, kSeries2710, false},
      {"D: Pmax one step above Pupper", with(pmax, above(kPower)), kSeries240430, kSeries2710, true},
      {"D: Pmax one step below Pupper", with(pmax, below(kPower)), kSeries240430, kSeries2710, false},
      {"E: RiMin equal to Ri", with(riMin, kRiE), kSeries240430, kSeries2710, false},
      {"E: RiMin one step below Ri", with(riMin, below(kRiE)), kSeries240430, kSeries2710, true},
      {"E: RiMin one step above Ri", with(riMin, above(kRiE)), kSeries240430, kSeries2710, false},
      {"F: RiMax equal to Ri", with(riMax, kRiF), series470036, parallel330000, false},
      {"F: RiMax one step above Ri", with(riMax, above(kRiF)), series470036, parallel330000, true},
      {"F: RiMax one step below Ri", with(riMax, below(kRiF)), series470036, parallel330000, false},
      {"A: the least accuracy passing", kTestA, series15020, series37100, true},
      {"A: one step below it", accuracyBelow(kTestA), series15020, series37100, false},
      {"B: the least accuracy passing", kTestB, series130680, series1120, true},
      {"B: one step below it", accuracyBelow(kTestB), series130680, series1120, false},
  };
  for (const Case& c : cases) {
    PairQuantities q{};
    EXPECT_EQ(EvaluatePair(c.p, c.upper, c.lower, q), c.accepted) << c.what;
  }
}

}  // namespace
