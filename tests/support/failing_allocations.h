// The test program's own operator new, which fails where a test says: the
// test arms it, runs the code under test, and the allocation it named
// throws std::bad_alloc (nothrow forms give nullptr), once.
#pragma once

namespace failing_allocations {

/// From now on the allocation number at (1 is the next one) fails; 0 disarms.
void FailAt(long at);
/// The allocations since the last FailAt.
long Made();
/// Whether the armed allocation came, and failed.
bool Failed();

}  // namespace failing_allocations
