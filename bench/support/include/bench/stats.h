#pragma once
// Order statistics of a set of samples: the figures every table reports.
#include <cstddef>
#include <vector>

namespace bench {

struct Summary {
  std::size_t count = 0;
  double median = 0.0;
  double p10 = 0.0;  // the slow tail of a rate
  double p90 = 0.0;  // the slow tail of a cost
};

// Median, 10th and 90th percentile (nearest rank); all zero for no samples.
Summary Summarize(std::vector<double> samples);

}  // namespace bench
