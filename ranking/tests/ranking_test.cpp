#include "ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "listed.h"
#include "names.h"

namespace {

enum class Field { kError, kWorst, kRange, kCurrent, kParts, kLine };

void Set(RankKeys& k, Field f, int value) {
  switch (f) {
    case Field::kError: k.error = value; break;
    case Field::kWorst: k.worst = value; break;
    case Field::kRange: k.range = value; break;
    case Field::kCurrent: k.current = value; break;
    case Field::kParts: k.parts = value; break;
    case Field::kLine: k.line = value; break;
  }
}

const char* NameOf(Field f) {
  const char* const names[] = {"error", "worst", "range", "current", "parts", "line"};
  return names[static_cast<int>(f)];
}

// Each order's keys, most significant first; every order ends in the line.
struct Order {
  SortKey by;
  std::vector<Field> keys;
};
const Order kOrders[] = {
    {SortKey::kError, {Field::kError, Field::kParts, Field::kRange, Field::kCurrent, Field::kLine}},
    {SortKey::kWorst, {Field::kWorst, Field::kError, Field::kParts, Field::kCurrent, Field::kLine}},
    {SortKey::kParts, {Field::kParts, Field::kError, Field::kRange, Field::kCurrent, Field::kLine}},
    {SortKey::kCurrent, {Field::kCurrent, Field::kError, Field::kParts, Field::kRange, Field::kLine}},
};

// For the key at each position: equal before it, a better there, a worse on
// every key after it.  a must rank first, so any key compared too early, too
// late or not at all fails one row.
TEST(RankingOrder, EachKeyDecidesInItsTurn) {
  for (const Order& order : kOrders) {
    for (size_t decisive = 0; decisive < order.keys.size(); ++decisive) {
      RankKeys a;
      RankKeys b;
      for (size_t i = 0; i < order.keys.size(); ++i) {
        int av = i < decisive ? 5 : i == decisive ? 4 : 6;
        Set(a, order.keys[i], av);
        Set(b, order.keys[i], 5);
      }
      const char* what = NameOf(order.keys[decisive]);
      EXPECT_TRUE(RanksBefore(a, b, order.by)) << "by " << static_cast<int>(order.by) << ", decided by " << what;
      EXPECT_FALSE(RanksBefore(b, a, order.by)) << "by " << static_cast<int>(order.by) << ", decided by " << what;
    }
    RankKeys same;
    EXPECT_FALSE(RanksBefore(same, same, order.by));
  }
}

Leg Single(const char* name) {
  Leg leg;
  EXPECT_EQ(ParseName(name, leg), NameError::kNone);
  return leg;
}

// Two dividers of the same loaded output and part count under a 2 kOhm load:
// 1000 over 2000, and 1500 over 6000.  The second has the narrower range and
// the smaller current; with a negative input voltage its current is the
// larger signed number, so a signed comparison points the other way.
TEST(RankingOrder, NegativeInputComparesTheCurrentsMagnitude) {
  Circuit circuit{-10, -5, true, 2000, 0.01};
  Figures wide = ComputeFigures(circuit, Single("1000"), Single("2000"));
  Figures narrow = ComputeFigures(circuit, Single("1500"), Single("6000"));
  ASSERT_LT(narrow.currentMa, 0);
  ASSERT_GT(narrow.currentMa, wide.currentMa);
  RankKeys w = MakeKeys(wide, circuit.vout, 3);
  RankKeys n = MakeKeys(narrow, circuit.vout, 4);
  ASSERT_EQ(w.error, n.error);
  ASSERT_EQ(w.parts, n.parts);
  ASSERT_LT(n.range, w.range);
  EXPECT_LT(n.current, w.current);
  for (SortKey by : {SortKey::kError, SortKey::kWorst, SortKey::kParts, SortKey::kCurrent}) {
    EXPECT_TRUE(RanksBefore(n, w, by)) << static_cast<int>(by);
    EXPECT_FALSE(RanksBefore(w, n, by)) << static_cast<int>(by);
  }
}

// Rows with few distinct values per key, so that most of them tie on the
// leading keys and the later keys decide.
std::vector<RankKeys> TyingRows(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<RankKeys> rows(n);
  for (size_t i = 0; i < n; ++i) {
    RankKeys& k = rows[i];
    k.error = static_cast<double>(random() % 3);
    k.worst = static_cast<double>(random() % 3);
    k.range = static_cast<double>(random() % 3);
    k.current = static_cast<double>(random() % 3);
    k.parts = 2 + static_cast<int>(random() % 2);
    k.line = static_cast<int64_t>(i) + 3;
  }
  return rows;
}

// The bounded list, fed as the scan feeds it (the early exclusion, then
// Wants, then Offer), against a whole sort of every row.
TEST(RankingTopList, StreamingAgreesWithAFullSortOnTies) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::vector<RankKeys> rows = TyingRows(60, seed);
    std::vector<RankKeys> shuffled = rows;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    for (const Order& order : kOrders) {
      std::vector<RankKeys> sorted = rows;
      std::sort(sorted.begin(), sorted.end(),
                [&](const RankKeys& a, const RankKeys& b) { return RanksBefore(a, b, order.by); });
      for (size_t limit : {size_t{1}, size_t{2}, size_t{5}, size_t{0}}) {
        for (const std::vector<RankKeys>* offered : {&rows, &shuffled}) {
          TopList top(limit, order.by);
          for (const RankKeys& k : *offered) {
            bool excluded = top.Excludes(k.error, k.parts);
            // The early answer may say no only where the full one says no.
            if (excluded) {
              EXPECT_FALSE(top.Wants(k)) << "line " << k.line << ", seed " << seed;
            }
            if (!excluded && top.Wants(k)) top.Offer(Ranked{k, Figures{}, "", ""});
          }
          std::vector<Ranked> kept = top.Take();
          size_t expected = limit == 0 ? sorted.size() : limit;
          ASSERT_EQ(kept.size(), expected);
          for (size_t i = 0; i < expected; ++i)
            EXPECT_EQ(kept[i].keys.line, sorted[i].line) << "seed " << seed << ", by " << static_cast<int>(order.by)
                                                         << ", limit " << limit << ", rank " << i + 1;
        }
      }
    }
  }
}

// Per part count: the best `limit` of each count, merged in the order.
TEST(RankingTopList, PerPartsKeepsTheBestOfEachCount) {
  std::vector<RankKeys> rows = TyingRows(80, 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].parts = 2 + static_cast<int>(i % 3);
  for (const Order& order : kOrders) {
    for (size_t limit : {size_t{1}, size_t{4}, size_t{0}}) {
      std::vector<RankKeys> expected;
      for (int parts = 2; parts <= 4; ++parts) {
        std::vector<RankKeys> of;
        for (const RankKeys& k : rows)
          if (k.parts == parts) of.push_back(k);
        std::sort(of.begin(), of.end(), [&](const RankKeys& a, const RankKeys& b) { return RanksBefore(a, b, order.by); });
        if (limit != 0 && of.size() > limit) of.resize(limit);
        expected.insert(expected.end(), of.begin(), of.end());
      }
      std::sort(expected.begin(), expected.end(),
                [&](const RankKeys& a, const RankKeys& b) { return RanksBefore(a, b, order.by); });
      TopPerParts top(limit, order.by);
      for (const RankKeys& k : rows)
        if (top.Wants(k)) top.Offer(Ranked{k, Figures{}, "", ""});
      std::vector<Ranked> kept = top.Take();
      ASSERT_EQ(kept.size(), expected.size()) << "limit " << limit;
      for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].keys.line, expected[i].line) << "by " << static_cast<int>(order.by) << ", limit " << limit;
    }
  }
}

}  // namespace

// The packed leading keys of the full list never run against the order, also
// where a grid count passes the bits it is packed in.
TEST(RankingCompactList, ThePrefixNeverRunsAgainstTheOrder) {
  auto keys = [](double error, int parts, double worst, double current) {
    RankKeys k;
    k.error = error;
    k.parts = parts;
    k.worst = worst;
    k.current = current;
    return k;
  };
  const double big = 0x1p58;  // the error's bits beside the part count; doubles 32 apart below it
  struct Case {
    SortKey by;
    RankKeys before;
    RankKeys after;
    bool tied;  // equal prefixes: the full keys decide
  };
  const Case cases[] = {
      {SortKey::kError, keys(3, 4, 0, 0), keys(4, 2, 0, 0), false},
      {SortKey::kError, keys(3, 2, 0, 0), keys(3, 3, 0, 0), false},
      {SortKey::kError, keys(3, 2, 9, 1), keys(3, 2, 1, 2), true},
      {SortKey::kError, keys(big - 32, 16, 0, 0), keys(big, 2, 0, 0), false},
      {SortKey::kError, keys(big, 9, 0, 0), keys(big * 4, 2, 0, 0), true},
      {SortKey::kParts, keys(1e20, 2, 0, 0), keys(0, 3, 0, 0), false},
      {SortKey::kParts, keys(big - 64, 3, 0, 0), keys(big - 32, 3, 0, 0), false},
      {SortKey::kParts, keys(big, 3, 0, 0), keys(1e30, 3, 0, 0), true},
      {SortKey::kWorst, keys(9, 9, 5, 9), keys(0, 2, 6, 0), false},
      {SortKey::kWorst, keys(0x1p64, 2, 0x1p64, 0), keys(0, 2, 0x1p65, 0), true},
      {SortKey::kCurrent, keys(9, 9, 9, 0), keys(0, 2, 0, 1e-300), false},
      {SortKey::kCurrent, keys(9, 9, 9, 2.5), keys(0, 2, 0, 2.5000000000000004), false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(RanksBefore(c.before, c.after, c.by)) << c.before.error << " " << c.after.error;
    uint64_t a = OrderPrefix(c.before, c.by);
    uint64_t b = OrderPrefix(c.after, c.by);
    if (c.tied) {
      EXPECT_EQ(a, b) << c.before.error << " " << c.after.error;
    } else {
      EXPECT_LT(a, b) << c.before.error << " " << c.after.error;
    }
  }
}

// The radix sort gives std::sort's order by prefix then index, over prefixes
// spread over all 64 bits, over few bits, and all equal.
TEST(RankingCompactList, RowsSortByPrefixThenIndex) {
  std::mt19937_64 random(7);
  const struct {
    const char* name;
    uint64_t mask;
    size_t rows;
  } kCases[] = {
      {"every bit", ~uint64_t{0}, 100000}, {"error counts below 2^40", (uint64_t{1} << 46) - 1, 200000},
      {"a few values", 0x0300000000000003, 50000}, {"all equal", 0, 5000}, {"short", ~uint64_t{0}, 100},
      {"one", ~uint64_t{0}, 1}, {"none", ~uint64_t{0}, 0},
  };
  for (const auto& c : kCases) {
    std::vector<CompactRow> rows(c.rows);
    for (size_t i = 0; i < rows.size(); ++i)
      // Lines are unique in a list, and come in any order.
      rows[i] = {random() & c.mask, static_cast<uint32_t>(i * 2654435761u), static_cast<uint16_t>(i), 0};
    std::vector<CompactRow> expected = rows;
    std::sort(expected.begin(), expected.end(), [](const CompactRow& a, const CompactRow& b) {
      return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
    });
    SortByPrefixAndIndex(rows.data(), rows.data() + rows.size());
    bool same = std::equal(rows.begin(), rows.end(), expected.begin(), expected.end(),
                           [](const CompactRow& a, const CompactRow& b) {
                             return a.prefix == b.prefix && a.index == b.index && a.upper == b.upper;
                           });
    EXPECT_TRUE(same) << c.name;
  }
}
