// The speed and time left under the bar: when the model tells, how it
// smooths, and its words.
#include "dialogs/run_speed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr double kMB = 1e6;

/// A stretch of a run: so long, at so many bytes a second, fed every 100 ms.
struct Stretch {
  milliseconds length;
  double bytesPerSecond;
};

/// Feeds a run of total bytes through stretches, started at 5 s on the
/// clock. Returns each estimate told, with the time into the run it came.
struct Told {
  milliseconds at;
  SpeedEstimate estimate;
};
std::vector<Told> FeedRun(std::int64_t total, const std::vector<Stretch>& stretches) {
  const nanoseconds start = std::chrono::seconds(5);
  RunSpeed speed(total, start);
  std::vector<Told> told;
  milliseconds at{0};
  double done = 0;
  for (const Stretch& stretch : stretches) {
    for (milliseconds in{0}; in < stretch.length; in += milliseconds(100)) {
      at += milliseconds(100);
      done += stretch.bytesPerSecond / 10;
      if (const std::optional<SpeedEstimate> estimate = speed.Feed(start + at, static_cast<std::int64_t>(done))) {
        told.push_back({at, *estimate});
      }
    }
  }
  return told;
}

TEST(RunSpeed, TellsNothingInTheFirstSecondThenAtMostTwiceASecond) {
  const std::vector<Told> told = FeedRun(1000 * kMB, {{milliseconds(3000), 10 * kMB}});
  std::vector<milliseconds> times;
  for (const Told& t : told)
    times.push_back(t.at);
  EXPECT_EQ(times, (std::vector<milliseconds>{milliseconds(1000), milliseconds(1500), milliseconds(2000),
                                              milliseconds(2500), milliseconds(3000)}));
  ASSERT_FALSE(told.empty());
  EXPECT_DOUBLE_EQ(told.front().estimate.bytesPerSecond, 10 * kMB);
}

TEST(RunSpeed, ARunShorterThanASecondIsNeverTold) {
  RunSpeed speed(100, nanoseconds(0));
  for (const nanoseconds at : {nanoseconds(0), nanoseconds(milliseconds(1)), nanoseconds(milliseconds(999)),
                               nanoseconds(std::chrono::seconds(1)) - nanoseconds(1)}) {
    EXPECT_FALSE(speed.Feed(at, 100)) << at.count();
  }
}

struct SmoothingCase {
  const char* name;
  std::vector<Stretch> stretches;
  double low, high;  ///< where the last speed told lies, in MB/s
};
void PrintTo(const SmoothingCase& c, std::ostream* os) { *os << c.name; }

class RunSpeedSmoothing : public ::testing::TestWithParam<SmoothingCase> {};

TEST_P(RunSpeedSmoothing, MovesWithTheBytesWrittenOverSecondsNotWithOneStretch) {
  const SmoothingCase& c = GetParam();
  const std::vector<Told> told = FeedRun(100000 * kMB, c.stretches);
  ASSERT_FALSE(told.empty());
  const double last = told.back().estimate.bytesPerSecond / kMB;
  EXPECT_GE(last, c.low);
  EXPECT_LE(last, c.high);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunSpeedSmoothing,
    ::testing::Values(
        SmoothingCase{"steady", {{milliseconds(5000), 10 * kMB}}, 9.99, 10.01},
        // A tenth of a second at ten times the speed, as when a cache takes a
        // burst, told right after it.
        SmoothingCase{"burst",
                      {{milliseconds(5000), 10 * kMB}, {milliseconds(400), 10 * kMB}, {milliseconds(100), 100 * kMB}},
                      11,
                      14},
        // Half a second in which nothing reached the disk.
        SmoothingCase{"stall", {{milliseconds(5000), 10 * kMB}, {milliseconds(500), 0}}, 8, 9.5},
        // The first second's average, not its last tenth, starts the average.
        SmoothingCase{"fast start", {{milliseconds(900), 10 * kMB}, {milliseconds(100), 100 * kMB}}, 18.99, 19.01},
        // A lasting change is taken within some seconds.
        SmoothingCase{"slower", {{milliseconds(5000), 40 * kMB}, {milliseconds(15000), 20 * kMB}}, 20, 20.3}),
    [](const ::testing::TestParamInfo<SmoothingCase>& run) {
      std::string name = run.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(RunSpeed, TellsTheSecondsLeftAtTheSpeedUntilThePlannedBytesAreDone) {
  // 100 MB at 10 MB/s: 80 MB left after 2 s, none after 10 s, and a run
  // that goes past its bytes has no time left to tell.
  const std::vector<Told> told = FeedRun(100 * kMB, {{milliseconds(12000), 10 * kMB}});
  std::vector<std::pair<milliseconds, std::optional<std::int64_t>>> left;
  for (const Told& t : told)
    if (t.at == milliseconds(2000) || t.at >= milliseconds(9500)) left.emplace_back(t.at, t.estimate.secondsLeft);
  const std::vector<std::pair<milliseconds, std::optional<std::int64_t>>> expected = {
      {milliseconds(2000), 8},
      {milliseconds(9500), 1},
      {milliseconds(10000), std::nullopt},
      {milliseconds(10500), std::nullopt},
      {milliseconds(11000), std::nullopt},
      {milliseconds(11500), std::nullopt},
      {milliseconds(12000), std::nullopt}};
  EXPECT_EQ(left, expected);
}

struct TextCase {
  double bytesPerSecond;
  std::optional<std::int64_t> secondsLeft;
  const char* text;
};

TEST(SpeedText, TellsTheSpeedIn1000BasedUnitsAndASteadyTimeLeft) {
  const TextCase cases[] = {
      {41.3e6, 80, "41.3 MB/s, about 1 min 20 s left"},
      {41.34e6, std::nullopt, "41.3 MB/s"},
      {0, std::nullopt, "0 B/s"},
      {999.4, std::nullopt, "999 B/s"},
      {999.6, std::nullopt, "1.0 kB/s"},
      {1500, std::nullopt, "1.5 kB/s"},
      {999.94e3, std::nullopt, "999.9 kB/s"},
      {999.96e3, std::nullopt, "1.0 MB/s"},
      {2.5e9, std::nullopt, "2.5 GB/s"},
      {2.5e12, std::nullopt, "2500.0 GB/s"},
      {1e6, 1, "1.0 MB/s, about 1 s left"},
      {1e6, 9, "1.0 MB/s, about 9 s left"},
      {1e6, 12, "1.0 MB/s, about 10 s left"},
      {1e6, 13, "1.0 MB/s, about 15 s left"},
      {1e6, 57, "1.0 MB/s, about 55 s left"},
      {1e6, 58, "1.0 MB/s, about 1 min left"},
      {1e6, 64, "1.0 MB/s, about 1 min left"},
      {1e6, 65, "1.0 MB/s, about 1 min 10 s left"},
      {1e6, 599, "1.0 MB/s, about 10 min left"},
      {1e6, 629, "1.0 MB/s, about 10 min left"},
      {1e6, 631, "1.0 MB/s, about 11 min left"},
      {1e6, 3599, "1.0 MB/s, about 1 h left"},
      {1e6, 3600 + 5 * 60 + 20, "1.0 MB/s, about 1 h 5 min left"},
      {1e6, 100 * 3600, "1.0 MB/s, about 100 h left"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(SpeedText({c.bytesPerSecond, c.secondsLeft}), c.text) << c.bytesPerSecond;
  }
}

TEST(SpeedText, TakesItsWordsAndDecimalMarkFromTheLanguage) {
  SpeedWords german;
  german.decimalMark = ",";
  german.withTimeLeft = "%s, noch etwa %s";
  EXPECT_EQ(SpeedText({41.3e6, 80}, german), "41,3 MB/s, noch etwa 1 min 20 s");
}

}  // namespace
