// The retry of system calls that a signal interrupted.
#pragma once

#include <cerrno>

namespace dosrt {

/// Runs call again while it fails with EINTR. Returns its last result.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace dosrt
