#include "bench/stats.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

// Nearest-rank percentile of sorted samples, fraction in (0, 1].
double Percentile(const std::vector<double>& sorted, double fraction) {
  const double rank = std::ceil(fraction * static_cast<double>(sorted.size()));
  const auto index = static_cast<std::size_t>(std::max(rank, 1.0)) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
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
  summary.p10 = Percentile(samples, 0.1);
  summary.p90 = Percentile(samples, 0.9);
  return summary;
}

}  // namespace bench
