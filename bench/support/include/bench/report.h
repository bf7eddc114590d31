#pragma once
// The Markdown section each benchmark prints: subject and reference side by side.
#include <string>
#include <string_view>
#include <vector>

#include "bench/stats.h"

namespace bench {

// Prints the reason and ends the benchmark with exit code 2: a benchmark that cannot
// measure must not print figures.
[[noreturn]] void Fail(const std::string& what);

// How far behind its reference a subject may fall before the report asks for a reason.
inline constexpr double kBehindLimit = 1.10;

struct Comparison {
  std::string measure;            // what was measured
  std::string unit;               // of the median and p90 columns
  bool higher_is_better = false;  // a rate rather than a cost
  Summary subject;
  std::string reference;  // what the subject is compared with
  Summary baseline;
  std::string why_behind;  // printed under the table when the subject is behind
};

// Cost of the subject relative to its reference, from the medians: above 1 is slower.
double CostRatio(const Comparison& row);

// Prints "### title", the table, then the reason of every row that is behind, then notes.
void PrintSection(std::string_view title, const std::vector<Comparison>& rows,
                  const std::vector<std::string>& notes = {});

// A number with as many decimals as its size warrants.
std::string FormatNumber(double value);

}  // namespace bench
