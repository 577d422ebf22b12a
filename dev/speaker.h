// The PC speaker: one square-wave tone at a frequency, or silence.
#pragma once

#include <cstdint>

namespace zelk::dev {

constexpr uint16_t MIN_TONE_HZ = 19;

// 18 Hz and less leave the speaker as it is.
void SpeakerTone(uint16_t hz);
void SpeakerOff();

}  // namespace zelk::dev
