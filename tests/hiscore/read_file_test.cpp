// Reading a file of bounded size: all of it up to the bound, whatever its
// length against the bound and against the reader's first guess of room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/files/files.h"

namespace zelk::testing {
namespace {

TEST(ReadFileBytesTest, AllOfTheFileUpToTheBound) {
  TempDir dir;
  for (size_t size : {0u, 1u, 2620u, 4095u, 4096u, 4097u, 100000u}) {
    std::vector<uint8_t> file(size);
    for (size_t i = 0; i < size; ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::ofstream("f.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(size));
    for (size_t bound : {size, size + 1, size / 2, size_t{10}, size_t{64} << 20}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, bound " + std::to_string(bound));
      std::vector<uint8_t> bytes = {9, 9, 9};
      ASSERT_EQ(platform::ReadFileBytes("f.bin", bound, bytes), 0);
      const size_t expected = std::min(size, bound);
      EXPECT_EQ(bytes, std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(expected)));
    }
  }
  std::vector<uint8_t> bytes = {9};
  EXPECT_EQ(platform::ReadFileBytes("missing.bin", 100, bytes), ENOENT);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace zelk::testing
