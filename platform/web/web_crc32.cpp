// The page has no zlib: the CRC-32 from a table.
#include "platform/checksum/crc32.h"
#include "platform/checksum/crc32_table.h"

namespace zelk::platform {

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc) { return Crc32ByTable(bytes, size, crc); }

}  // namespace zelk::platform
