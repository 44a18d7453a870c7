// The line under the bar of a run: its speed and time left, in the user's
// language.
#pragma once

#include <cstdint>

#include "dialogs/run_speed.h"
#include "engine/copy_range.h"
#include "framework/cwnd.h"
#include "text/cstring.h"

/// While alive, line (a label of the dialog) tells the speed and time left
/// of a run of total bytes, from the bytes that its watch sees written:
/// nothing in the first second, then a new text at most twice a second.
/// The clock (CurrentRunClock) is read when the run starts and then once
/// every kLookEvery bytes, so that a copy pays for it a few times a
/// second at most. The line is empty again when this goes: a run shorter
/// than a second shows nothing.
class SpeedLine {
 public:
  /// Bytes written between two looks at the clock.
  static constexpr std::int64_t kLookEvery = 64 * 1024;

  SpeedLine(CWnd& line, std::int64_t total);
  ~SpeedLine();
  SpeedLine(const SpeedLine&) = delete;
  SpeedLine& operator=(const SpeedLine&) = delete;

  /// A watch that counts each block written, then asks then (when given)
  /// whether the copy goes on. It refers to this line, which outlives it.
  CopyWatch Watch(CopyWatch then = {});

  /// count more bytes are written.
  void Add(std::int64_t count);

  /// The run is now expected to write total bytes in all, for the time left.
  void Expect(std::int64_t total) { speed_.Expect(total); }

  /// A new phase of the run begins, of total bytes, timed from now: the
  /// line is empty until a second into it.
  void Restart(std::int64_t total);

 private:
  CWnd& line_;
  RunSpeed speed_;
  std::int64_t done_ = 0;
  std::int64_t unlooked_ = 0;  ///< written since the last look at the clock
  CString shown_;
};
