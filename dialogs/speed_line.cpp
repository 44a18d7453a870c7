#include "dialogs/speed_line.h"

#include <utility>

#include "text/texts.h"

namespace {

/// The line's words in the user's language.
SpeedWords Words() {
  SpeedWords words;
  //: A speed under the bar; %s is a whole number of bytes a second.
  words.bytes = Texts::Tr("%s B/s");
  //: A speed under the bar, 1000-based as file managers show it: %s is a number like 41.3.
  words.kilobytes = Texts::Tr("%s kB/s");
  words.megabytes = Texts::Tr("%s MB/s");
  words.gigabytes = Texts::Tr("%s GB/s");
  //: The decimal mark of a speed, as in "41.3 MB/s".
  words.decimalMark = Texts::Tr(".");
  //: A time left under the bar; each %s is a whole number.
  words.seconds = Texts::Tr("%s s");
  words.minutesSeconds = Texts::Tr("%s min %s s");
  words.minutes = Texts::Tr("%s min");
  words.hours = Texts::Tr("%s h");
  words.hoursMinutes = Texts::Tr("%s h %s min");
  //: The line under the bar: the speed (41.3 MB/s), then the time left (1 min 20 s).
  words.withTimeLeft = Texts::Tr("%s, about %s left");
  return words;
}

}  // namespace

SpeedLine::SpeedLine(CWnd& line, std::int64_t total) : line_(line), speed_(total, CurrentRunClock().Now()) {}

SpeedLine::~SpeedLine() {
  if (!shown_.IsEmpty()) line_.SetWindowText("");
}

CopyWatch SpeedLine::Watch(CopyWatch then) {
  return [this, then = std::move(then)](const char* bytes, std::int64_t count) {
    Add(count);
    return !then || then(bytes, count);
  };
}

void SpeedLine::Restart(std::int64_t total) {
  speed_ = RunSpeed(total, CurrentRunClock().Now());
  done_ = 0;
  unlooked_ = 0;
  if (!shown_.IsEmpty()) line_.SetWindowText("");
  shown_ = CString();
}

void SpeedLine::Add(std::int64_t count) {
  done_ += count;
  unlooked_ += count;
  if (unlooked_ < kLookEvery) return;
  unlooked_ = 0;
  const std::optional<SpeedEstimate> estimate = speed_.Feed(CurrentRunClock().Now(), done_);
  if (!estimate) return;
  const CString text(SpeedText(*estimate, Words()));
  if (text == shown_) return;
  shown_ = text;
  line_.SetWindowText(shown_);
}
