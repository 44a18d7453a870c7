// Byte patterns, POSIX file access and a pulse counter for the file tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "winfile/winfile.h"

namespace winfile::testfiles {

using Bytes = std::vector<unsigned char>;

/// count bytes that differ from block to block, so that a misplaced block shows.
Bytes Pattern(std::size_t count, unsigned seed = 1);

/// The file's whole contents read with POSIX calls (fails the test on error).
Bytes ReadFileBytes(const std::string& path);
/// Makes the file hold exactly bytes, with POSIX calls.
void WriteFileBytes(const std::string& path, const Bytes& bytes);
/// The file's size by stat, or -1.
std::int64_t FileSize(const std::string& path);

/// Counts I/O pulses, that is system calls of the real layer, while alive.
class PulseCounter {
 public:
  PulseCounter();
  ~PulseCounter();
  PulseCounter(const PulseCounter&) = delete;
  PulseCounter& operator=(const PulseCounter&) = delete;

  /// Pulses since construction or the last Take, then starts again from 0.
  int Take();

 private:
  int count_ = 0;
  std::function<void()> previous_;
};

}  // namespace winfile::testfiles
