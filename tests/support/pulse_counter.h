// Counts the file layer's I/O pulses, one before each of its system calls.
#pragma once

#include <utility>

#include "winfile/winfile.h"

namespace winfile {

/// Counts I/O pulses, that is system calls of the real layer, while alive.
/// One at a time: the pulse is a plain function.
class PulseCounter {
 public:
  PulseCounter() : previous_(SetIoPulse(&Count)) { count_ = 0; }
  ~PulseCounter() { SetIoPulse(previous_); }
  PulseCounter(const PulseCounter&) = delete;
  PulseCounter& operator=(const PulseCounter&) = delete;

  /// Pulses since construction or the last Take, then starts again from 0.
  int Take() { return std::exchange(count_, 0); }

 private:
  static void Count() { ++count_; }
  static inline int count_ = 0;
  IoPulse previous_;
};

}  // namespace winfile
