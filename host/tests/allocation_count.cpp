#include "allocation_count.h"

#include <cstddef>
#include <cstdlib>

namespace {
int g_allocations = 0;
}

void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int panelhost::testing::allocations() { return g_allocations; }
