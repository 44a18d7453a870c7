#include "dialogs/run_speed.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

/// The installed clock; nullptr stands for the real one.
constinit RunClock* g_clock = nullptr;

class SteadyClock : public RunClock {
 public:
  std::chrono::nanoseconds Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

double Seconds(std::chrono::nanoseconds time) { return std::chrono::duration<double>(time).count(); }

/// format with "%s" replaced by each of parts in turn.
std::string Fill(std::string_view format, std::initializer_list<std::string> parts) {
  std::string out;
  auto part = parts.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && part != parts.end()) {
      out += *part++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

/// value with one decimal, the decimal mark given.
std::string OneDecimal(double tenths, std::string_view mark) {
  const auto whole = static_cast<long long>(tenths);
  return std::to_string(whole / 10) + std::string(mark) + std::to_string(whole % 10);
}

std::string Speed(double bytesPerSecond, const SpeedWords& words) {
  const double bytes = std::round(bytesPerSecond);
  if (bytes < 1000) return Fill(words.bytes, {std::to_string(static_cast<long long>(bytes))});
  // Each unit while its figure, rounded to a tenth, stays below 1000.
  const std::string_view units[] = {words.kilobytes, words.megabytes, words.gigabytes};
  double scale = 1000;
  for (std::size_t i = 0;; ++i) {
    const double tenths = std::round(bytesPerSecond / scale * 10);
    if (tenths < 10000 || i + 1 == std::size(units)) return Fill(units[i], {OneDecimal(tenths, words.decimalMark)});
    scale *= 1000;
  }
}

/// seconds rounded to the step of its size.
std::int64_t Rounded(std::int64_t seconds) {
  const auto nearest = [seconds](std::int64_t step) { return (seconds + step / 2) / step * step; };
  if (seconds < 10) return seconds;
  if (seconds < 60) return nearest(5);
  if (seconds < 600) return nearest(10);
  return nearest(60);
}

std::string TimeLeft(std::int64_t seconds, const SpeedWords& words) {
  const std::int64_t left = Rounded(seconds);
  const std::int64_t hours = left / 3600;
  const std::int64_t minutes = left % 3600 / 60;
  const std::int64_t rest = left % 60;
  if (hours > 0) {
    if (minutes == 0) return Fill(words.hours, {std::to_string(hours)});
    return Fill(words.hoursMinutes, {std::to_string(hours), std::to_string(minutes)});
  }
  if (minutes > 0) {
    if (rest == 0) return Fill(words.minutes, {std::to_string(minutes)});
    return Fill(words.minutesSeconds, {std::to_string(minutes), std::to_string(rest)});
  }
  return Fill(words.seconds, {std::to_string(rest)});
}

}  // namespace

RunClock& RealRunClock() {
  static SteadyClock clock;
  return clock;
}

RunClock* SetRunClock(RunClock* clock) {
  RunClock* const previous = &CurrentRunClock();
  g_clock = clock;
  return previous;
}

RunClock& CurrentRunClock() { return g_clock ? *g_clock : RealRunClock(); }

std::optional<SpeedEstimate> RunSpeed::Feed(std::chrono::nanoseconds now, std::int64_t done) {
  if (!speed_) {
    if (now - start_ < kFirstTold) return std::nullopt;
    // The first second's average starts the average: no stretch before it
    // weighs more than the rest.
    speed_ = static_cast<double>(done) / Seconds(now - start_);
  } else {
    if (now <= last_) return std::nullopt;  // No time has passed: the bytes count with the next stretch.
    const double stretch = Seconds(now - last_);
    const double speed = static_cast<double>(done - lastDone_) / stretch;
    *speed_ += (1 - std::exp(-stretch / Seconds(kSmoothing))) * (speed - *speed_);
  }
  last_ = now;
  lastDone_ = done;
  if (told_ && now - *told_ < kToldEvery) return std::nullopt;
  told_ = now;
  SpeedEstimate estimate;
  estimate.bytesPerSecond = *speed_;
  const std::int64_t left = total_ - done;
  if (left > 0 && *speed_ > 0) {
    // Kept within what the count holds, however slowly the bytes go.
    const double seconds = std::min(std::ceil(static_cast<double>(left) / *speed_), 1e12);
    estimate.secondsLeft = static_cast<std::int64_t>(seconds);
  }
  return estimate;
}

std::string SpeedText(const SpeedEstimate& estimate, const SpeedWords& words) {
  const std::string speed = Speed(estimate.bytesPerSecond, words);
  if (!estimate.secondsLeft) return speed;
  return Fill(words.withTimeLeft, {speed, TimeLeft(*estimate.secondsLeft, words)});
}
