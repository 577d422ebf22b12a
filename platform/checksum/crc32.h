// The CRC-32 of ISO 3309, PNG and zip over a run of bytes: zlib's crc32 in
// the native builds (platform/crc32.cpp), the same sum from a table where
// zlib cannot be linked (the web page, platform/web_crc32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelk::platform {

// Pass the result of the bytes before to go on over more (0 to begin).
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);

}  // namespace zelk::platform
