#include "bench/stats.h"

#include <algorithm>

namespace bench {
namespace {

// Nearest-rank percentile of sorted samples, percent in (0, 100]. The rank is computed in
// integers: in floating point, x87's excess precision makes ceil(0.1 * 10) 2.
double Percentile(const std::vector<double>& sorted, std::size_t percent) {
  const std::size_t rank = (percent * sorted.size() + 99) / 100;
  return sorted[std::min(std::max(rank, std::size_t{1}), sorted.size()) - 1];
}

}  // namespace

Summary Summarize(std::vector<double> samples) {
  Summary summary;
  summary.count = samples.size();
  if (samples.empty()) {
    return summary;
  }
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  summary.median =
      samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
  summary.p10 = Percentile(samples, 10);
  summary.p90 = Percentile(samples, 90);
  return summary;
}

}  // namespace bench
