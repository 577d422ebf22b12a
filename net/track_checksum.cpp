#include "net/track_checksum.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "core/settings.h"
#include "platform/checksum/crc32.h"
#include "platform/machine/machine.h"

namespace zelk::net {

std::array<uint32_t, TRACKS> TrackChecksums() {
  std::array<uint32_t, TRACKS> sums{};
  for (int t = 1; t <= TRACKS; ++t) {
    std::ifstream file(platform::ThePaths().DataFile(core::TrackFileNameFor(t)), std::ios::binary);
    if (!file) continue;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    sums[t - 1] = platform::Crc32(bytes.data(), bytes.size());
  }
  return sums;
}

}  // namespace zelk::net
