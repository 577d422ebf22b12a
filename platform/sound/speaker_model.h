// What the speaker's square wave sounds like through a real PC speaker: a
// small paper cone in a metal case. The cone cannot move air below some
// tens of hertz, and its mass and the case soften the edges of the wave:
// a gentle high-pass (50 Hz) and low-pass (2.8 kHz), each of the second
// order (Butterworth, 12 dB an octave), flat in between (0 dB), take the
// harshness off the square wave without muffling it. The raw choice leaves
// the wave as the synth makes it.
//
// The volume runs 0..10 in steps of 3 dB, 7 being the level of the raw wave
// (a quarter of full scale), 10 three steps louder and 0 silence.
//
// Deterministic: the filters' coefficients are written out, so the page's
// worklet (platform/web/zelk-speaker.mjs) gives the same samples.
#pragma once

namespace zelk::platform {

struct SpeakerVoice {
  static constexpr int MIN_VOLUME = 0;
  static constexpr int MAX_VOLUME = 10;
  static constexpr int DEFAULT_VOLUME = 7;
  bool raw = false;  // false: through the speaker model
  int volume = DEFAULT_VOLUME;
};

// The volume's gain, 1 at the default.
double VolumeGain(int volume);

class SpeakerModel {
 public:
  double Process(double x);
  // True when the cone and the case have settled: silence in, silence out.
  bool AtRest() const;

 private:
  struct Biquad {
    const double* c;  // b0, b1, b2, a1, a2
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Process(double x);
    bool AtRest() const { return x1 == 0 && x2 == 0 && y1 == 0 && y2 == 0; }
  };
  static const double HIGH_PASS[5];
  static const double LOW_PASS[5];
  Biquad highPass_{HIGH_PASS};
  Biquad lowPass_{LOW_PASS};
};

}  // namespace zelk::platform
