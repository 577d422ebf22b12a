// The two checksums the game keeps: a CRC-32 over the bytes of a file of
// ours (zlib's), and a 64-bit hash of a race's state (xxHash's XXH3). Both
// live behind these two functions, so a build that cannot link zlib puts
// another CRC-32 here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk::core {

// The CRC-32 of ISO 3309 / PNG / zip; pass the result of the bytes before to
// go on over more (0 to begin).
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);
uint64_t Hash64(const uint8_t* bytes, size_t size);

}  // namespace zelk::core
