// Checksums of the track files, so that two machines race on the same
// tracks or are told they cannot.
#pragma once

#include <array>
#include <cstdint>

#include "net/protocol.h"

namespace zelk::net {

// CRC-32 of each of bana1.lev .. bana3.lev in the data folder; 0 for a
// file that cannot be read.
std::array<uint32_t, TRACKS> TrackChecksums();

}  // namespace zelk::net
