#include "platform/checksum/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zelk::platform {

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc) {
  uLong value = crc;
  // zlib takes the length as a uInt: long runs go in pieces.
  while (size > 0) {
    const size_t piece = std::min<size_t>(size, std::numeric_limits<uInt>::max());
    value = crc32(value, bytes, static_cast<uInt>(piece));
    bytes += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace zelk::platform
