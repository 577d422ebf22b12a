#include "core/checksums.h"

// The hash is compiled in from the header alone: nothing to link, in every
// build.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace zelk::core {

uint64_t Hash64(const uint8_t* bytes, size_t size) { return XXH3_64bits(bytes, size); }

}  // namespace zelk::core
