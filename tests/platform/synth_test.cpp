// The speaker's sound: pitch, clean starts, stops and pitch changes, little
// aliasing, silence above hearing, and the same samples however the output
// is cut into buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

#include "platform/pc/hardware.h"
#include "platform/sound/square_synth.h"
#include "sound_power.h"

namespace zelk::platform {
namespace {

constexpr double PIT_HZ = static_cast<double>(PIT_CLOCK_HZ);
constexpr int RATE = SquareSynth::SAMPLE_RATE;

// The wave as the synth makes it, before any speaker model.
SquareSynth RawSynth() {
  SquareSynth synth;
  synth.SetVoice({.raw = true});
  return synth;
}

std::vector<int16_t> Render(SquareSynth& synth, size_t count) {
  std::vector<int16_t> out(count);
  synth.Render(out.data(), count);
  return out;
}

void Append(std::vector<int16_t>& to, const std::vector<int16_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Positions (in samples, interpolated) where the wave crosses zero.
std::vector<double> ZeroCrossings(const std::vector<int16_t>& s, size_t from = 0) {
  std::vector<double> at;
  for (size_t i = std::max<size_t>(from, 1); i < s.size(); ++i) {
    const double a = s[i - 1];
    const double b = s[i];
    if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) at.push_back(static_cast<double>(i - 1) + a / (a - b));
  }
  return at;
}

double MeasuredHz(const std::vector<int16_t>& s, size_t from) {
  const std::vector<double> at = ZeroCrossings(s, from);
  if (at.size() < 3) return 0;
  // Two crossings a period.
  return (static_cast<double>(at.size()) - 1) / 2 / ((at.back() - at.front()) / RATE);
}

int MaxStep(const std::vector<int16_t>& s, size_t from, size_t to) {
  int most = 0;
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i) most = std::max(most, std::abs(s[i] - s[i - 1]));
  return most;
}

TEST(SquareSynth, SoundsAtTheTimersFrequency) {
  for (uint16_t divisor : {62799, 2651, 1988, 238}) {  // 19, 450, 600 and 5,013 Hz
    SquareSynth synth = RawSynth();
    synth.Set(true, divisor);
    const std::vector<int16_t> s = Render(synth, RATE);
    const double expected = PIT_HZ / divisor;
    EXPECT_NEAR(MeasuredHz(s, RATE / 10), expected, expected * 0.001) << "divisor " << divisor;
  }
}

TEST(SquareSynth, StartsAndStopsWithoutAClick) {
  SquareSynth synth = RawSynth();
  std::vector<int16_t> s = Render(synth, 1000);
  for (int16_t v : s) ASSERT_EQ(v, 0);  // at rest: nothing
  synth.Set(true, 2651);
  Append(s, Render(synth, 4810));
  const size_t stop = s.size();
  const std::vector<double> edges = ZeroCrossings(s);
  ASSERT_FALSE(edges.empty());
  ASSERT_LT(edges.back(), static_cast<double>(stop) - 3);  // the stop falls between two edges
  synth.Set(false, 2651);
  Append(s, Render(synth, RATE / 2));
  // The tone starts with its first edge: no jump before it.
  EXPECT_LT(MaxStep(s, 1, 1020), 40);
  // A step of a sounding tone is large; the stop makes none, the held cone
  // settles slowly.
  EXPECT_GT(MaxStep(s, 1000, stop), 4000);
  EXPECT_LT(MaxStep(s, stop - 2, s.size()), 40);
  EXPECT_LT(std::abs(s.back()), 40);
}

// Half periods (zero crossing to zero crossing) of the wave from `from` on.
std::vector<double> HalfPeriods(const std::vector<int16_t>& s, size_t from) {
  const std::vector<double> at = ZeroCrossings(s, from);
  std::vector<double> halves;
  for (size_t i = 1; i < at.size(); ++i) halves.push_back(at[i] - at[i - 1]);
  return halves;
}

TEST(SquareSynth, ChangesPitchAtTheNextEdgeWithoutAGap) {
  const double half450 = RATE / (PIT_HZ / 2651) / 2;
  const double half600 = RATE / (PIT_HZ / 1988) / 2;
  SquareSynth synth = RawSynth();
  synth.Set(true, 2651);
  std::vector<int16_t> s = Render(synth, 4820);
  const double change = static_cast<double>(s.size());
  synth.Set(true, 1988);
  Append(s, Render(synth, 2000));
  const std::vector<double> at = ZeroCrossings(s, 2400);
  ASSERT_GT(at.size(), 10u);
  for (size_t i = 1; i < at.size(); ++i) {
    // The half period under way when the pitch changes ends at the old
    // pitch; every later one is of the new pitch.
    const double expected = at[i - 1] < change ? half450 : half600;
    EXPECT_NEAR(at[i] - at[i - 1], expected, 0.5) << "half period ending at " << at[i];
  }
}

TEST(SquareSynth, APitchChangeTakenBackBeforeTheEdgeIsNoChange) {
  const double half450 = RATE / (PIT_HZ / 2651) / 2;
  SquareSynth synth = RawSynth();
  synth.Set(true, 2651);
  std::vector<int16_t> s = Render(synth, 4820);
  synth.Set(true, 1988);
  synth.Set(true, 2651);
  Append(s, Render(synth, 2000));
  for (double half : HalfPeriods(s, 2400)) EXPECT_NEAR(half, half450, 0.5);
}

// The share of a tone's energy (above 50 Hz) that lies away from its
// harmonics: what folded back from above half the sample rate.
double AliasShare(const std::vector<double>& x, double hz) {
  const std::vector<double> power = testing::PowerByBin(x);
  const double binHz = static_cast<double>(RATE) / static_cast<double>(x.size());
  double total = 0;
  double alias = 0;
  for (size_t bin = static_cast<size_t>(50 / binHz); bin < power.size(); ++bin) {
    const double f = static_cast<double>(bin) * binHz;
    const double harmonic = std::round(f / hz);
    const bool onHarmonic = std::abs(f - harmonic * hz) <= 6 * binHz;
    total += power[bin];
    if (!onHarmonic) alias += power[bin];
  }
  return alias / total;
}

TEST(SquareSynth, AliasesFarLessThanANaiveSquareWave) {
  constexpr size_t N = 1 << 16;
  const uint16_t divisor = 254;  // 4,698 Hz: many harmonics fold back
  const double hz = PIT_HZ / divisor;
  SquareSynth synth = RawSynth();
  synth.Set(true, divisor);
  const std::vector<int16_t> s = Render(synth, N + 4800);
  std::vector<double> smooth(N);
  std::vector<double> naive(N);
  for (size_t i = 0; i < N; ++i) {
    smooth[i] = s[i + 4800];
    naive[i] = std::fmod(static_cast<double>(i) * hz / RATE, 1.0) < 0.5 ? 1 : -1;
  }
  const double ours = AliasShare(smooth, hz);
  const double plain = AliasShare(naive, hz);
  EXPECT_GT(plain, 0.001);
  EXPECT_LT(ours, plain / 10) << "ours " << ours << ", naive " << plain;
}

TEST(SquareSynth, IsSilentAboveHearing) {
  SquareSynth fromRest = RawSynth();
  fromRest.Set(true, 50);  // 23,864 Hz
  for (int16_t v : Render(fromRest, 4800)) ASSERT_EQ(v, 0);

  SquareSynth fromTone = RawSynth();
  fromTone.Set(true, 1988);
  Render(fromTone, 4800);
  fromTone.Set(true, 1);  // 1.19 MHz, from the tone's next edge on
  const std::vector<int16_t> s = Render(fromTone, RATE / 2);
  EXPECT_LT(MaxStep(s, 45, s.size()), 40);
  EXPECT_LT(std::abs(s.back()), 40);
}

TEST(SquareSynth, GivesTheSameSamplesHoweverTheyAreCut) {
  auto play = [](const std::vector<size_t>& chunks) {
    SquareSynth synth = RawSynth();
    std::vector<int16_t> all;
    const uint16_t divisors[] = {2651, 1988, 62799, 50, 700};
    for (int step = 0; step < 10; ++step) {
      synth.Set(step % 4 != 3, divisors[step % 5]);
      for (size_t c : chunks) Append(all, Render(synth, c));
    }
    return all;
  };
  const std::vector<int16_t> whole = play({1500});
  EXPECT_EQ(whole, play({1500}));
  EXPECT_EQ(whole, play({512, 512, 476}));
  EXPECT_EQ(whole, play({1, 999, 500}));
}

}  // namespace
}  // namespace zelk::platform
