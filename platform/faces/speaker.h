// The PC speaker as the game sees it: timer channel 2's divisor and the
// gate that lets its square wave through.
#pragma once

#include <cstdint>

namespace zelk::platform {

class SpeakerFace {
 public:
  virtual void SpeakerDivisor(uint16_t divisor) = 0;
  virtual void SpeakerGate(bool on) = 0;
  virtual bool SpeakerIsOn() const = 0;
  virtual uint16_t SpeakerCurrentDivisor() const = 0;
  // How loud the speaker plays, 0..10 (the settings' volume), from now on.
  virtual void SetSpeakerVolume(int volume) = 0;
  virtual int SpeakerVolume() const = 0;

 protected:
  ~SpeakerFace() = default;
};

// The speaker of the machine the game runs on.
SpeakerFace& TheSpeaker();

}  // namespace zelk::platform
