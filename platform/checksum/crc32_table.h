// The CRC-32 worked out byte by byte from a table of the 256 remainders, for
// builds without zlib; it gives what zlib's crc32 gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zelk::platform {

inline uint32_t Crc32ByTable(const uint8_t* bytes, size_t size, uint32_t crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace zelk::platform
