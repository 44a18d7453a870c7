/*
 * Replaces the program's global operator new and delete so that one chosen allocation can fail.
 * The plain, array and nothrow forms of new all pass through Allocate, which counts while armed
 * and takes its blocks from malloc, so each delete hands them back with free. FailAt arms the two
 * shared atomics before the code under test runs; Made and Failed read them afterwards.
 */
#include "support/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

/// The allocation that fails, counted from the arming; 0: none.
std::atomic<long> g_failing{0};
std::atomic<long> g_made{0};

void* Allocate(std::size_t size) {
  // The count moves only while armed, since && stops at a zero g_failing. After FailAt(3), calls 1
  // and 2 succeed, 3 throws, and 4 succeeds because only equality fails.
  if (g_failing.load() > 0 && ++g_made == g_failing.load()) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

namespace failing_allocations {

void FailAt(long at) {
  g_made = 0;
  g_failing = at;
}

long Made() { return g_made.load(); }

bool Failed() { return g_failing.load() > 0 && g_made.load() >= g_failing.load(); }

}  // namespace failing_allocations

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
