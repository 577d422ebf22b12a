// The PC speaker as sound: a band-limited square wave at 1,193,181 / divisor
// Hz. A pitch change takes effect at the wave's next edge, so there is no gap
// and no click; when the speaker is switched off the cone holds its place and
// a gentle DC blocker lets it settle, so a stop does not click either. Tones
// above hearing (over 20 kHz) sound like nothing. Deterministic: the same
// calls give the same samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/speaker_model.h"

namespace zelk::platform {

class SquareSynth {
 public:
  static constexpr int SAMPLE_RATE = 48000;
  static constexpr double AMPLITUDE = 0.25;  // of full scale

  // The speaker's state from the next sample on.
  void Set(bool on, uint16_t divisor);
  // Through the speaker model or raw, and how loud (from the next sample).
  void SetVoice(SpeakerVoice voice);
  void Render(int16_t* out, size_t count);
  // The speaker off and the cone at rest: every sample from here on is 0
  // until the next Set.
  bool AtRest() const;

 private:
  double NextSample();

  bool on_ = false;
  double pendingIncrement_ = 0;  // phase step per sample of the requested tone
  double increment_ = 0;         // phase step of the tone now sounding
  bool pendingChange_ = false;
  double phase_ = 0;   // 0..1, the high half first
  double level_ = -1;  // the cone: +1 or -1
  double blockerIn_ = -1;
  double blockerOut_ = 0;
  double carry_ = 0;  // band-limiting correction owed to the next sample
  bool raw_ = false;
  double amplitude_ = AMPLITUDE;
  SpeakerModel model_;
};

}  // namespace zelk::platform
