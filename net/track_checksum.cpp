/*
 * Sums the track files in turn, track t at index t - 1, leaving 0 where a file gave no sum.
 */
#include "net/track_checksum.h"

#include "core/settings.h"
#include "replay/replay_store.h"

namespace zelk::net {

std::array<uint32_t, TRACKS> TrackChecksums() {
  std::array<uint32_t, TRACKS> sums{};
  for (int t = 1; t <= TRACKS; ++t) {
    uint32_t size = 0;
    if (!replay::TrackChecksum(core::TrackFileNameFor(t), size, sums[t - 1])) sums[t - 1] = 0;
  }
  return sums;
}

}  // namespace zelk::net
