#include "framework/memory.h"

#include <cstdlib>
#include <new>

bool AfxMemoryToSpare() {
  // Kept through a volatile, so that the compiler takes the block for real.
  void* volatile spare = std::malloc(kMemoryToSpare);
  if (!spare) return false;
  std::free(spare);
  return true;
}

void AfxEnsureMemoryToSpare() {
  if (!AfxMemoryToSpare()) throw std::bad_alloc();
}
