/*
 * Turns pairs of summaries into a Markdown table with a list below it. PrintSection writes a row
 * per comparison, taking the verdict from CostRatio and the figures' form from FormatNumber.
 * Reasons are gathered while the rows print and come out only afterwards, because a list item
 * between two rows would end the table.
 */
#include <windows.h>

#include "bench/report.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace bench {

void Fail(const std::string& what) {
  std::fprintf(stderr, "benchmark failed: %s (last error %lu)\n", what.c_str(), GetLastError());
  // Sections already printed stay in the output, ahead of the exit code that marks the run as
  // failed.
  std::fflush(stdout);
  std::exit(2);  // NOLINT(concurrency-mt-unsafe): a failed benchmark ends before its threads matter
}

std::string FormatNumber(double value) {
  char text[64];
  // The sign is dropped only to choose the decimals: -12.34 prints as -12.3.
  const double size = value < 0 ? -value : value;
  if (size >= 1000.0) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (size >= 10.0) {
    // Zero is let in here, or it would print as 0.0000; 0.05 falls through to four decimals.
    std::snprintf(text, sizeof text, "%.1f", value);
  } else if (size >= 0.1 || size == 0.0) {
    std::snprintf(text, sizeof text, "%.2f", value);
  } else {
    std::snprintf(text, sizeof text, "%.4f", value);
  }
  return text;
}

namespace {

// The slow 10 %: the 90th percentile of a cost, the 10th of a rate.
std::string SlowTail(const Comparison& row, const Summary& summary) {
  return row.higher_is_better ? FormatNumber(summary.p10) + " (p10)" : FormatNumber(summary.p90);
}

}  // namespace

double CostRatio(const Comparison& row) {
  // For a rate the medians swap places, so that above 1 means slower either way: 50 per second
  // against 100 gives 100 / 50 = 2.
  const double cost = row.higher_is_better ? row.baseline.median : row.subject.median;
  const double reference = row.higher_is_better ? row.subject.median : row.baseline.median;
  if (reference > 0.0) {
    return cost / reference;
  }
  // Nothing against nothing (idle CPU, say) is even; something against nothing is not.
  return cost > 0.0 ? std::numeric_limits<double>::infinity() : 1.0;
}

void PrintSection(std::string_view title, const std::vector<Comparison>& rows,
                  const std::vector<std::string>& notes) {
  // A string_view need not end in a null, so the precision bounds what printf reads.
  std::printf("### %.*s\n\n", static_cast<int>(title.size()), title.data());
  std::printf(
      "| Measure | Unit | Runs | Median | p90 | Reference | Ref. median | Ref. p90 | Cost vs ref. "
      "|\n");
  std::printf("|---|---|---:|---:|---:|---|---:|---:|---:|\n");
  std::vector<std::string> reasons;
  for (const Comparison& row : rows) {
    const double ratio = CostRatio(row);
    // An infinite ratio, from a zero reference, also counts as behind.
    const bool behind = ratio > kBehindLimit;
    std::printf("| %s | %s | %zu | %s | %s | %s | %s | %s | %s%sx%s |\n", row.measure.c_str(),
                row.unit.c_str(), row.subject.count, FormatNumber(row.subject.median).c_str(),
                SlowTail(row, row.subject).c_str(), row.reference.c_str(),
                FormatNumber(row.baseline.median).c_str(), SlowTail(row, row.baseline).c_str(),
                behind ? "**" : "", FormatNumber(ratio).c_str(), behind ? "**" : "");
    if (behind) {
      reasons.push_back(
          row.measure + ": " +
          (row.why_behind.empty() ? std::string("no reason recorded") : row.why_behind));
    }
  }
  std::printf("\n");
  for (const std::string& reason : reasons) {
    std::printf("- Behind: %s\n", reason.c_str());
  }
  for (const std::string& note : notes) {
    std::printf("- %s\n", note.c_str());
  }
  if (!reasons.empty() || !notes.empty()) {
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace bench
