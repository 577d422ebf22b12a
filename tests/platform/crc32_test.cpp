// The CRC-32: zlib's, and the table the page uses in its place, give the
// known check value and agree on any bytes, in one piece or many.
#include "platform/checksum/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/checksum/crc32_table.h"

namespace zelk::platform {
namespace {

TEST(Crc32Test, ZlibAndTheTableAgree) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
  EXPECT_EQ(Crc32ByTable(check, sizeof check, 0), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);

  std::mt19937 random(5);
  std::vector<uint8_t> bytes(100000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  const uint32_t whole = Crc32(bytes.data(), bytes.size());
  EXPECT_EQ(Crc32ByTable(bytes.data(), bytes.size(), 0), whole);
  const uint32_t first = Crc32(bytes.data(), 777);
  EXPECT_EQ(Crc32(bytes.data() + 777, bytes.size() - 777, first), whole);
}

}  // namespace
}  // namespace zelk::platform
