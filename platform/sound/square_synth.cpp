#include "platform/sound/square_synth.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/hardware.h"

namespace zelk::platform {
namespace {

constexpr double HEARING_LIMIT_HZ = 20000.0;
// One-pole DC blocker, corner near 8 Hz.
constexpr double BLOCKER_POLE = 0.999;

}  // namespace

void SquareSynth::Set(bool on, uint16_t divisor) {
  const double hz =
      static_cast<double>(PIT_CLOCK_HZ) / (divisor == 0 ? 65536.0 : static_cast<double>(divisor));
  const double increment = hz > HEARING_LIMIT_HZ ? 0.0 : hz / SAMPLE_RATE;
  if (on && !on_) {
    // From rest the wave goes on from the level the cone holds: its next
    // edge is the first one heard.
    increment_ = increment;
    pendingChange_ = false;
    phase_ = level_ > 0 ? 0.0 : 0.5;
  } else if (on) {
    // A sounding tone keeps its pitch to its next edge. A change that is
    // taken back before that edge comes is no change at all.
    pendingIncrement_ = increment;
    pendingChange_ = increment != increment_;
  }
  on_ = on;
}

void SquareSynth::SetVoice(SpeakerVoice voice) {
  raw_ = voice.raw;
  amplitude_ = AMPLITUDE * VolumeGain(voice.volume);
}

double SquareSynth::NextSample() {
  double out = level_ + carry_;
  carry_ = 0;
  if (on_ && increment_ > 0) {
    // Walk the wave through this sample period; every edge in it is a step
    // of height h at fraction t, smoothed over this sample and the next.
    double t = 0;
    for (;;) {
      const double edge = phase_ < 0.5 ? 0.5 : 1.0;
      const double dt = (edge - phase_) / increment_;
      if (t + dt >= 1.0) {
        phase_ += (1.0 - t) * increment_;
        break;
      }
      t += dt;
      const double newLevel = edge == 0.5 ? -1.0 : 1.0;
      const double h = newLevel - level_;
      out += h * (1 - t) * (1 - t) / 2;
      carry_ -= h * t * t / 2;
      level_ = newLevel;
      phase_ = edge == 1.0 ? 0.0 : 0.5;
      if (pendingChange_) {
        increment_ = pendingIncrement_;
        pendingChange_ = false;
        if (increment_ <= 0) break;
      }
    }
  }
  if (pendingChange_ && (!on_ || increment_ <= 0)) {
    increment_ = pendingIncrement_;
    pendingChange_ = false;
  }
  // DC blocker: a held cone drifts back to rest without a click.
  double y = out - blockerIn_ + BLOCKER_POLE * blockerOut_;
  // A cone at rest: stop the decay before it reaches the denormal numbers,
  // which would make every sample of a long silence slow to compute.
  if (std::abs(y) < 1e-12) y = 0;
  blockerIn_ = out;
  blockerOut_ = y;
  return y;
}

bool SquareSynth::AtRest() const {
  return !on_ && !pendingChange_ && carry_ == 0 && blockerOut_ == 0 && blockerIn_ == level_ && model_.AtRest();
}

void SquareSynth::Render(int16_t* out, size_t count) {
  // A cone at rest with the speaker off gives silence and stays at rest:
  // most of the game's time, and no reason to work out every sample.
  if (AtRest()) {
    std::fill(out, out + count, int16_t{0});
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const double wave = NextSample();
    const double v = std::clamp((raw_ ? wave : model_.Process(wave)) * amplitude_, -1.0, 1.0);
    out[i] = static_cast<int16_t>(std::lround(v * 32767));
  }
}

}  // namespace zelk::platform
