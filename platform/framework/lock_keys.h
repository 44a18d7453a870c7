// The state of the lock keys, as the window system knows it.
#pragma once

#include <optional>

struct LockKeyState {
  std::optional<bool> caps;    ///< Caps Lock on; empty when it cannot be known
  std::optional<bool> num;     ///< Num Lock on
  std::optional<bool> scroll;  ///< Scroll Lock on
};

/// Reads the lock keys' indicators (on X11 through XKB). Empty where the
/// window system does not tell.
LockKeyState QueryLockKeys();
