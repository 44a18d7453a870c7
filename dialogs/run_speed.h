// What both dialogs show under the bar while a run goes: how fast the bytes
// go and about how long the run has left, taken from the bytes written as
// time passes and smoothed, in words.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The clock the speed is timed by: the steady clock, or a test's.
class RunClock {
 public:
  virtual ~RunClock() = default;
  /// The time now, from any fixed start; never goes back.
  virtual std::chrono::nanoseconds Now() = 0;
};

/// The steady clock.
RunClock& RealRunClock();

/// Installs the clock behind CurrentRunClock and returns the previous one;
/// nullptr installs the real one.
RunClock* SetRunClock(RunClock* clock);

/// The clock installed.
RunClock& CurrentRunClock();

/// Installs a clock for the life of the object, then puts the previous one back.
class ScopedRunClock {
 public:
  explicit ScopedRunClock(RunClock* clock) : previous_(SetRunClock(clock)) {}
  ~ScopedRunClock() { SetRunClock(previous_); }
  ScopedRunClock(const ScopedRunClock&) = delete;
  ScopedRunClock& operator=(const ScopedRunClock&) = delete;

 private:
  RunClock* previous_;
};

/// What the line under the bar tells: the speed, and the seconds left at
/// that speed (nullopt when the run has gone past the bytes it expected).
struct SpeedEstimate {
  double bytesPerSecond = 0;
  std::optional<std::int64_t> secondsLeft;
};

/// The speed of one run of total bytes, begun at start. The speed is an
/// exponential average of what each stretch of time between two feeds
/// wrote, over a few seconds, begun at the average of the first second, so
/// that a burst or a stall moves it only a little at a time.
class RunSpeed {
 public:
  /// Nothing is told before this much time of the run.
  static constexpr std::chrono::nanoseconds kFirstTold = std::chrono::seconds(1);
  /// Nor sooner after the last time told.
  static constexpr std::chrono::nanoseconds kToldEvery = std::chrono::milliseconds(500);
  /// The time over which the average forgets the speed before.
  static constexpr std::chrono::nanoseconds kSmoothing = std::chrono::seconds(3);

  RunSpeed(std::int64_t total, std::chrono::nanoseconds start) : total_(total), start_(start), last_(start) {}

  /// done bytes of the run are written at now. Returns what to tell when it
  /// is due: a second into the run at the earliest, then at most every
  /// kToldEvery; else nullopt.
  std::optional<SpeedEstimate> Feed(std::chrono::nanoseconds now, std::int64_t done);

  /// The run is now expected to write total bytes in all.
  void Expect(std::int64_t total) { total_ = total; }

 private:
  std::int64_t total_;
  std::chrono::nanoseconds start_;
  std::chrono::nanoseconds last_;  ///< of the last feed
  std::int64_t lastDone_ = 0;
  std::optional<std::chrono::nanoseconds> told_;  ///< when last told
  std::optional<double> speed_;                   ///< bytes per second, once a second has passed
};

/// The words of the line, in which "%s" stands for a number or a part.
struct SpeedWords {
  std::string_view bytes = "%s B/s";
  std::string_view kilobytes = "%s kB/s";
  std::string_view megabytes = "%s MB/s";
  std::string_view gigabytes = "%s GB/s";
  std::string_view decimalMark = ".";
  std::string_view seconds = "%s s";
  std::string_view minutesSeconds = "%s min %s s";
  std::string_view minutes = "%s min";
  std::string_view hours = "%s h";
  std::string_view hoursMinutes = "%s h %s min";
  /// The speed, then the time left.
  std::string_view withTimeLeft = "%s, about %s left";
};

/// The line: "41.3 MB/s, about 1 min 20 s left". The speed in the units a
/// file manager shows, 1000-based (B/s, kB/s, MB/s, GB/s), with one
/// decimal above bytes; the time left rounded to a step that keeps it
/// steady: whole seconds under 10 s, 5 s under a minute, 10 s under 10
/// minutes, whole minutes above, a part of 0 left out. Just the speed
/// without seconds left.
std::string SpeedText(const SpeedEstimate& estimate, const SpeedWords& words = {});
