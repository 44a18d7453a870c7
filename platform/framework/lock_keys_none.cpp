#include "framework/lock_keys.h"

// A window system that does not tell its lock keys: every pane stays blank.
LockKeyState QueryLockKeys() { return {}; }
