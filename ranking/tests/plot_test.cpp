#include "plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST(RankPlot, SampleIsBoundedEvenAndDeterministic) {
  struct Case {
    uint64_t rows;
    size_t capacity;
    uint64_t stride;  // expected
  };
  const Case cases[] = {
      {0, 8, 1}, {8, 8, 1},      // fits: every row
      {9, 8, 2},                 // one over: every other row, 5 points
      {100, 8, 16},              // 0, 16, ..., 96: 7 points
      {1000000, 20000, 64},      // a big report
  };
  for (const Case& c : cases) {
    PlotSample sample(c.capacity);
    // errorPct carries the row's index, so the kept rows can be named.
    for (uint64_t i = 0; i < c.rows; ++i) sample.Add({1000, static_cast<double>(i)});
    EXPECT_EQ(sample.seen(), c.rows);
    EXPECT_EQ(sample.stride(), c.stride) << c.rows;
    EXPECT_LE(sample.points().size(), c.capacity);
    uint64_t expected = c.rows == 0 ? 0 : (c.rows - 1) / c.stride + 1;
    ASSERT_EQ(sample.points().size(), expected) << c.rows;
    for (size_t k = 0; k < sample.points().size(); ++k)
      EXPECT_EQ(sample.points()[k].errorPct, static_cast<double>(k * c.stride)) << c.rows << " point " << k;
  }
}

struct Box {
  double x0, y0, x1, y1;
};
bool Overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Twenty listed dividers crowded into a few spots: every rank is labelled,
// and no label covers another label or a mark.
TEST(RankPlot, LabelsStayClearOfEachOtherAndOfTheMarks) {
  std::vector<Ranked> rows;
  for (int i = 0; i < 20; ++i) {
    Ranked r;
    r.upper = std::to_string(100 + i);
    r.lower = "(10||10)";
    r.figures.riOhms = 300 + 2 * (i % 7);
    r.figures.errorPct = 0.001 * (i % 5);
    rows.push_back(r);
  }
  PlotSample sample;
  sample.Add({100, -2});
  sample.Add({1000, 2});
  for (bool window : {false, true}) {
    PlotSettings settings{"t", "dividers", 2, window, ""};
    std::string svg = PlotSvg(sample, ListedRows(rows), settings);
    EXPECT_EQ(svg.find("class=\"window\"") != std::string::npos, window);
    std::vector<Box> marks;
    std::regex mark("<path class=\"listed\" d=\"M([0-9.]+) ([0-9.]+) ");
    for (std::sregex_iterator m(svg.begin(), svg.end(), mark), end; m != end; ++m) {
      double x = std::stod((*m)[1]);
      double y = std::stod((*m)[2]) + 5;
      marks.push_back({x - 5, y - 5, x + 5, y + 5});
    }
    std::vector<Box> labels;
    std::vector<int> ranks;
    std::regex label("<text class=\"label\" x=\"([0-9.]+)\" y=\"([0-9.]+)\" text-anchor=\"middle\">([0-9,]+)<");
    for (std::sregex_iterator m(svg.begin(), svg.end(), label), end; m != end; ++m) {
      std::string text = (*m)[3];
      double half = 3.5 * static_cast<double>(text.size()) + 1;
      double x = std::stod((*m)[1]);
      double y = std::stod((*m)[2]);
      labels.push_back({x - half, y - 10, x + half, y + 2});
      for (size_t at = 0; at < text.size();) {
        size_t comma = text.find(',', at);
        ranks.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        at = comma == std::string::npos ? text.size() : comma + 1;
      }
    }
    std::sort(ranks.begin(), ranks.end());
    ASSERT_EQ(ranks.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ranks[static_cast<size_t>(i)], i + 1);
    for (size_t i = 0; i < labels.size(); ++i) {
      for (size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(Overlap(labels[i], labels[j])) << i << " " << j;
      for (const Box& m : marks) EXPECT_FALSE(Overlap(labels[i], m)) << "label " << i;
    }
  }
}

}  // namespace

namespace {

double Attribute(const std::string& element, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(element, m, std::regex(" " + name + "=\"([-0-9.]+)\""))) return std::nan("");
  return std::stod(m[1]);
}

// A listed divider's worst case as a bar from its low to its high corner,
// points coloured by part count with a key line per count drawn, and the
// window shaded between its limits only.  The axes span -3..+2 % (the bar)
// and more, so the ±1 % band is a part of the plot's height, not all of it.
TEST(RankPlot, WorstCaseBarsPartColoursAndTheWindowBand) {
  Ranked r;
  r.upper = "30k";
  r.lower = "7k5";
  r.figures.riOhms = 6000;
  r.figures.errorPct = 0.5;
  r.figures.worstLowPct = -3;
  r.figures.worstHighPct = 2;
  PlotSample sample;
  sample.Add({1000, 0.2, 2});
  sample.Add({2000, -0.2, 3});
  sample.Add({3000, -0.4, 3});
  PlotSettings settings{"t", "dividers", 1, true, ""};
  settings.worstBars = true;
  std::string svg = PlotSvg(sample, ListedRows({r}), settings);
  std::smatch bar;
  ASSERT_TRUE(std::regex_search(svg, bar, std::regex("<line class=\"worst\"[^>]*>")));
  std::smatch window;
  ASSERT_TRUE(std::regex_search(svg, window, std::regex("<rect class=\"window\"[^>]*>")));
  // The pixel scale from the window: 2 % over its height.
  double y0 = Attribute(window.str(), "y");
  double perPct = Attribute(window.str(), "height") / 2;
  double zero = y0 + perPct;  // the 0 % line
  EXPECT_NEAR(Attribute(bar.str(), "y1"), zero - 2 * perPct, 0.02);  // +2 % at the top
  EXPECT_NEAR(Attribute(bar.str(), "y2"), zero + 3 * perPct, 0.02);  // -3 % below
  EXPECT_GT(y0, 50 + 1);                                               // the plot's top is kTop = 50
  EXPECT_NE(svg.find(">2 parts</text>"), std::string::npos);
  EXPECT_NE(svg.find(">3 parts</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">4 parts</text>"), std::string::npos);
  EXPECT_NE(svg.find("r=\"1.5\" fill=\"#228833\""), std::string::npos);  // a 3-part point
  // Without bars asked (a report's plot), none.
  settings.worstBars = false;
  EXPECT_EQ(PlotSvg(sample, ListedRows({r}), settings).find("class=\"worst\""), std::string::npos);
}

}  // namespace
