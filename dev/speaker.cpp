#include "dev/speaker.h"

#include "dev/timer.h"
#include "platform/machine/machine.h"

namespace zelk::dev {

void SpeakerTone(uint16_t hz) {
  if (hz < MIN_TONE_HZ) return;
  platform::Machine& machine = platform::TheMachine();
  const auto divisor = static_cast<uint16_t>(PIT_CLOCK_HZ / hz);
  // The new divisor goes in first, so a tone that starts here starts at its
  // own pitch and a sounding one changes without a gap.
  machine.SpeakerDivisor(divisor);
  if (!machine.SpeakerIsOn()) machine.SpeakerGate(true);
}

void SpeakerOff() { platform::TheMachine().SpeakerGate(false); }

}  // namespace zelk::dev
