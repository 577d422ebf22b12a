// The 64-bit checksum of a race's state: xxHash's XXH3, behind this one
// function. (A file's CRC-32 is the machine's: platform/crc32.h.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk::core {

uint64_t Hash64(const uint8_t* bytes, size_t size);

}  // namespace zelk::core
