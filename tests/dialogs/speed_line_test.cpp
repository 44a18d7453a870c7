// The line under the bar of both dialogs: the speed and time left of a run,
// timed by a clock that moves on at each look.
#include <gtest/gtest.h>

#include <QLocale>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog_test.h"
#include "dialogs/run_speed.h"
#include "dialogs/speed_line.h"
#include "framework/translations.h"
#include "res/resource.h"
#include "support/check_lines.h"
#include "support/unite_texts.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

/// A clock that moves on by step at each look, and calls atLook first.
class SteppingClock : public RunClock {
 public:
  SteppingClock(nanoseconds step, std::function<void()> atLook) : step_(step), atLook_(std::move(atLook)) {}
  nanoseconds Now() override {
    atLook_();
    now_ += step_;
    return now_;
  }

 private:
  nanoseconds step_;
  std::function<void()> atLook_;
  nanoseconds now_{0};
};

struct SpeedCase {
  const char* name;
  bool divide;
  bool german;
  milliseconds step;  ///< the time between two looks: 64 KiB written
  /// The line at each look, its repetitions left out, then at the box
  /// that ends the run.
  std::vector<std::string> seen;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class SpeedLineTest : public DialogTest, public ::testing::WithParamInterface<SpeedCase> {};

// 1 MiB written 64 KiB at a time, one look every step: 655,360 bytes a
// second at 100 ms, told once a second has passed, with 393,216 bytes
// left; at 1 ms the run is over before a second has passed.
TEST_P(SpeedLineTest, TellsTheSpeedAndTimeLeftASecondIntoTheRunAndNothingOnceItEnds) {
  const SpeedCase& c = GetParam();
  const std::string all = Pattern(1024 * 1024, 7);
  dir_.Write("big", all);
  if (!c.divide) {
    for (int n = 1; n <= 4; ++n)
      dir_.Write("big_" + std::to_string(n), all.substr(static_cast<std::size_t>(n - 1) * 256 * 1024, 256 * 1024));
    dir_.Write("big.xxh128", CheckLinesOf(dir_.Path("big_"), 4));
  }
  std::vector<std::string> seen;
  const auto note = [&] {
    const std::string line = dialog_ ? CheckedDriver(*dialog_).Text(IDC_SPEED) : "(no dialog)";
    if (seen.empty() || seen.back() != line) seen.push_back(line);
  };
  std::optional<bool> loaded;
  if (c.german) loaded = AfxLoadTranslations(QLocale(QLocale::German));
  SteppingClock clock(c.step, note);
  const ScopedRunClock timed(&clock);
  std::string atBox;
  boxes_.OnEachBox([&](const ShownBox&) { atBox = CheckedDriver(*dialog_).Text(IDC_SPEED); });
  if (c.divide) {
    Divide(dir_.Path("big"), dir_.Path("piece"), "1024");
    if (!c.german) {
      EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"Successful"}));
    }
    EXPECT_EQ(dir_.Read("piece_1"), all);
  } else {
    Unite(dir_.Path("big_1"), dir_.Path("joined"));
    EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{UnitedChecked(dir_.Path("big.xxh128"))}));
    EXPECT_EQ(dir_.Read("joined"), all);
  }
  if (loaded) {
    AfxLoadTranslations(QLocale(QLocale::English));
    ASSERT_TRUE(*loaded);
  }
  seen.push_back(atBox);
  EXPECT_EQ(seen, c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SpeedLineTest,
    ::testing::Values(
        SpeedCase{"DivideOfMoreThanASecond", true, false, milliseconds(100), {"", "655.4 kB/s, about 1 s left", ""}},
        SpeedCase{"DivideOfLessThanASecond", true, false, milliseconds(1), {"", ""}},
        SpeedCase{"DivideInGerman", true, true, milliseconds(100), {"", "655,4 kB/s, noch etwa 1 s", ""}},
        SpeedCase{"UniteOfMoreThanASecond", false, false, milliseconds(100), {"", "655.4 kB/s, about 1 s left", ""}},
        SpeedCase{"UniteOfLessThanASecond", false, false, milliseconds(1), {"", ""}}),
    [](const ::testing::TestParamInfo<SpeedCase>& run) { return std::string(run.param.name); });

}  // namespace
