// Memory kept for the windows while a run takes what it needs.
#pragma once

#include <cstddef>

/// The memory that a run leaves for the windows to go on working: to paint,
/// to take the user's input and to show the box that tells how it ended.
inline constexpr std::size_t kMemoryToSpare = 1024 * 1024;

/// Whether kMemoryToSpare bytes can still be had beside what is taken: a
/// block of that size is taken and given back at once.
bool AfxMemoryToSpare();

/// Throws std::bad_alloc when AfxMemoryToSpare() is false. A run whose
/// memory grows with its work calls it now and then, so that it ends as
/// when no memory is left, and says so, while the windows still have theirs.
void AfxEnsureMemoryToSpare();
