// Counts the allocations a stretch of code makes, for the tests and the
// benchmarks that check the race's frames allocate nothing. Include it in
// one source file of a program: it replaces the program's operator new.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace zelk::testing {

// Allocations are counted while `countingAllocations` is set.
inline bool countingAllocations = false;
inline size_t allocationsCounted = 0;

}  // namespace zelk::testing

// The replacements pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  if (zelk::testing::countingAllocations) ++zelk::testing::allocationsCounted;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
