// The figures' arithmetic: a wrong percentile or a ratio turned the wrong way round would
// print plausible but false results.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "bench/report.h"
#include "bench/stats.h"

namespace {

TEST(Summarize, NearestRankPercentilesAndMedian) {
  struct Case {
    std::vector<double> samples;
    double median, p10, p90;
  };
  // With ten samples the ranks are (10 * 10 + 99) / 100 = 1 and (90 * 10 + 99) / 100 = 9. With
  // four, p90 has rank (360 + 99) / 100 = 4, which is the outlier.
  const Case cases[] = {
      {{5.0}, 5.0, 5.0, 5.0},
      {{2.0, 1.0}, 1.5, 1.0, 2.0},
      {{10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, 5.5, 1.0, 9.0},
      {{3, 1, 2, 100}, 2.5, 1.0, 100.0},  // one outlier moves p90, not the median
  };
  for (const Case& c : cases) {
    const bench::Summary summary = bench::Summarize(c.samples);
    EXPECT_EQ(summary.count, c.samples.size());
    EXPECT_DOUBLE_EQ(summary.median, c.median);
    EXPECT_DOUBLE_EQ(summary.p10, c.p10);
    EXPECT_DOUBLE_EQ(summary.p90, c.p90);
  }
  // No samples must return before the median or a percentile indexes the empty vector.
  EXPECT_EQ(bench::Summarize({}).count, 0u);
}

// One sample per side makes each median the argument itself, so the expected ratios follow
// directly from the numbers passed.
bench::Comparison Row(bool higher_is_better, double subject, double reference) {
  bench::Comparison row;
  row.higher_is_better = higher_is_better;
  row.subject = bench::Summarize({subject});
  row.baseline = bench::Summarize({reference});
  return row;
}

TEST(CostRatio, AboveOneMeansBehindForCostsAndRates) {
  EXPECT_DOUBLE_EQ(bench::CostRatio(Row(false, 12.0, 10.0)), 1.2);  // slower
  EXPECT_DOUBLE_EQ(bench::CostRatio(Row(true, 50.0, 100.0)), 2.0);  // half the rate
  // Twice the reference's rate is half its cost: 100 / 200.
  EXPECT_DOUBLE_EQ(bench::CostRatio(Row(true, 200.0, 100.0)), 0.5);
}

TEST(CostRatio, NothingAgainstNothingIsEvenAndSomethingAgainstNothingIsBehind) {
  EXPECT_DOUBLE_EQ(bench::CostRatio(Row(false, 0.0, 0.0)), 1.0);
  EXPECT_EQ(bench::CostRatio(Row(false, 10.0, 0.0)), std::numeric_limits<double>::infinity());
  // A rate of zero becomes the divisor once the medians swap, so it ends in the same branch as a
  // cost measured against nothing.
  EXPECT_EQ(bench::CostRatio(Row(true, 0.0, 5.0)), std::numeric_limits<double>::infinity());
}

}  // namespace
