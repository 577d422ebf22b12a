// The speaker's volume changed while the game runs (the options screen):
// what sounded before stays as it was, what follows is that many 3 dB
// steps quieter or louder, and a volume out of 0..10 stops at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "headless_fixture.h"
#include "platform/sound/speaker_model.h"

namespace zelk::testing {
namespace {

double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

class SpeakerVolumeTest : public HeadlessTest {};

TEST_F(SpeakerVolumeTest, AChangeSoundsFromThatMomentOn) {
  platform::MachineConfig config;
  config.speaker.raw = true;
  Boot(config);
  platform::HeadlessMachine& m = Machine();
  m.KeepSamples(true);
  m.SpeakerDivisor(1193);  // 1 kHz
  m.SpeakerGate(true);
  for (int i = 0; i < 20; ++i) m.Idle("test");
  const size_t change = m.Samples().size();
  m.SetSpeakerVolume(4);
  EXPECT_EQ(m.SpeakerVolume(), 4);
  for (int i = 0; i < 20; ++i) m.Idle("test");
  const std::vector<int16_t>& s = m.Samples();
  ASSERT_GT(change, 4800u);
  ASSERT_GT(s.size(), change + 4800);
  // Whole periods of 48 samples either side, away from the start.
  const double before = Rms(s, change - 4800, change);
  const double after = Rms(s, change + 48, change + 48 + 4800);
  EXPECT_NEAR(20 * std::log10(after / before), -9.0, 0.2);

  m.SetSpeakerVolume(15);
  EXPECT_EQ(m.SpeakerVolume(), platform::SpeakerVoice::MAX_VOLUME);
  m.SetSpeakerVolume(-3);
  EXPECT_EQ(m.SpeakerVolume(), platform::SpeakerVoice::MIN_VOLUME);
}

}  // namespace
}  // namespace zelk::testing
