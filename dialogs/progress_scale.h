// Progress bar positions for a run of many steps.
#pragma once

#include <cstdint>
#include <limits>

/// Maps the steps of a run onto a 32-bit progress range of 1 … High(), so
/// the bar shows the true proportion for any number of steps.
class ProgressScale {
 public:
  explicit ProgressScale(std::int64_t steps) : steps_(steps) {}

  /// The range's high bound: the step count while it fits, else the largest.
  int High() const { return steps_ <= kMax ? static_cast<int>(steps_) : kMax; }
  /// The position after done steps.
  int Position(std::int64_t done) const {
    if (steps_ <= kMax) return static_cast<int>(done);
    return static_cast<int>(static_cast<long double>(done) * kMax / static_cast<long double>(steps_));
  }

 private:
  static constexpr int kMax = std::numeric_limits<int>::max();
  std::int64_t steps_;
};
