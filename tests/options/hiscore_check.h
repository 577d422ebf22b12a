// A default hiscore table on disk, checked through the file's own bytes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hiscore/hiscore_record.h"

namespace zelk::screens {

inline void ExpectDefaultTable(const std::string& file, int multiple) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(bytes.size(), 2620u) << file;
  const hiscore::HiscoreTable table = hiscore::DecodeHiscoreTable(bytes, 10);
  const double times[10] = {30.0, 31.0, 31.5, 32.0, 33.0, 33.5, 34.0, 34.5, 35.0, 36.5};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(table[i].seconds, times[i] * multiple) << file << " " << i;
}

}  // namespace zelk::screens
