// F2's options: sound, skid marks, track, laps, players, the key setup and a
// computer rival for one-player races.
#pragma once

#include <cstdint>

namespace zelk::net {
class Connection;
}

namespace zelk::screens {

extern int16_t menuRow;

// Online, `online` is the link whose host's choices the joiner sees.
void OptionsMenu(const net::Connection* online = nullptr);

}  // namespace zelk::screens
