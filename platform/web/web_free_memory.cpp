// In a page the program's memory is its WebAssembly heap: what the heap may
// still grow by, and what is free inside it.
#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

#include "platform/machine/free_memory.h"

namespace zelk::platform {

uint64_t MeasureFreeMemory() {
  const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
  const size_t max = emscripten_get_heap_max();
  const uint64_t unclaimed = max > top ? max - top : 0;
  return unclaimed + static_cast<uint64_t>(mallinfo().fordblks);
}

}  // namespace zelk::platform
