#include "dev/speaker.h"

#include "dev/timer.h"
#include "platform/faces/speaker.h"

namespace zelk::dev {

void SpeakerTone(uint16_t hz) {
  if (hz < MIN_TONE_HZ) return;
  platform::SpeakerFace& speaker = platform::TheSpeaker();
  const auto divisor = static_cast<uint16_t>(PIT_CLOCK_HZ / hz);
  // The new divisor goes in first, so a tone that starts here starts at its
  // own pitch and a sounding one changes without a gap.
  speaker.SpeakerDivisor(divisor);
  if (!speaker.SpeakerIsOn()) speaker.SpeakerGate(true);
}

void SpeakerOff() { platform::TheSpeaker().SpeakerGate(false); }

}  // namespace zelk::dev
