/*
 * Calls the two sound switches with their key already held and checks the setting, the status
 * message and the recorded speaker samples. Each call returns only when the key is let go, so the
 * frame number afterwards must equal the scripted release. BootHolding has to run first, since it
 * boots the machine and installs the timer and keyboard.
 */
#include "screens/sound_toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/timer.h"
#include "text/draw_text.h"
#include "title_fixture.h"
#include "tone_bursts.h"

namespace zelk {
namespace {

using testing::ScreenDiff;

using testing::Burst;
using testing::FindBursts;

class SoundToggleTest : public testing::TitleTest {
 protected:
  // Boots with keypad plus or minus held from the start and let go at
  // `releaseFrame`.
  void BootHolding(uint8_t key, int releaseFrame) {
    platform::MachineConfig config;
    // The script holds the release alone; the press is injected below, once the keyboard handler
    // is there to record it.
    config.input = platform::ParseInputScript(
        std::to_string(releaseFrame) + " up " + std::to_string(key) + "\n", "toggle");
    Boot(config);
    Machine().KeepSamples(true);
    PreparePicture();
    dev::InstallTimer(dev::TICK_RATE_HZ);
    dev::InstallKeyboard();
    Machine().InjectKey(key);
  }
  void TearDown() override {
    dev::RemoveKeyboard();
    dev::RemoveTimer();
    // The settings are global and would otherwise carry over into the next test.
    core::gameSettings = core::GameSettings{};
    TitleTest::TearDown();
  }
  std::vector<uint8_t> Status(const char* message, int x, uint8_t colour) {
    return Rendered([&] { text::DrawText(x, core::STATUS_Y, colour, message); });
  }
  void RunOutTheSound() {
    // Let the speaker's output settle so a late tone would show.
    for (int i = 0; i < 10; ++i) Machine().Idle("test");
  }
};

TEST_F(SoundToggleTest, PlusTurnsTheSoundOnWithOneBeep) {
  core::gameSettings.soundOn = false;
  BootHolding(dev::KEY_KP_PLUS, 70);  // held for a second
  screens::TurnSoundOn();
  EXPECT_TRUE(core::gameSettings.soundOn);
  EXPECT_EQ(Machine().Frame(), 70u);
  EXPECT_EQ(dev::KeyDown[dev::KEY_KP_PLUS], 0);
  EXPECT_FALSE(Machine().SpeakerIsOn());
  // Still the full count, because no title pass runs here to lower it.
  EXPECT_EQ(core::statusCountdown, 100);
  EXPECT_EQ(ScreenDiff(Shown(), Status("SOUND TURNED ON", 107, 251)), "");
  RunOutTheSound();
  const std::vector<Burst> bursts = FindBursts(Machine().Samples());
  ASSERT_EQ(bursts.size(), 1u);
  // 600 Hz for 9 to 10 ticks of 1/100 s; the edges found span a period or
  // two less than the tone.
  const double seconds = static_cast<double>(bursts[0].lastEdge - bursts[0].firstEdge) / 48000;
  // A run of n rising edges spans n - 1 periods: 55 edges over 0.09 s give 54 / 0.09 = 600 Hz.
  const double hz = (bursts[0].edges - 1) / seconds;
  EXPECT_NEAR(hz, 600.19, 3.0);
  // Nine ticks are 0.090 s; less two periods of about 1.7 ms that is some 0.087 s, still above the
  // lower bound.
  EXPECT_GE(seconds, 0.080);
  EXPECT_LE(seconds, 0.100);
}

TEST_F(SoundToggleTest, PlusWithTheSoundOnOnlySaysSo) {
  core::gameSettings.soundOn = true;
  BootHolding(dev::KEY_KP_PLUS, 20);
  screens::TurnSoundOn();
  EXPECT_TRUE(core::gameSettings.soundOn);
  EXPECT_EQ(Machine().Frame(), 20u);
  EXPECT_EQ(ScreenDiff(Shown(), Status("SOUND ALREADY TURNED ON", 79, 251)), "");
  RunOutTheSound();
  EXPECT_TRUE(FindBursts(Machine().Samples()).empty());
}

TEST_F(SoundToggleTest, MinusTurnsTheSoundOffSilently) {
  struct Case {
    bool soundOn;
    const char* message;
    int x;
  };
  for (const Case& c : {Case{true, "SOUND TURNED OFF", 104}, Case{false, "SOUND ALREADY TURNED OFF", 76}}) {
    core::gameSettings.soundOn = c.soundOn;
    BootHolding(dev::KEY_KP_MINUS, 15);
    screens::TurnSoundOff();
    EXPECT_FALSE(core::gameSettings.soundOn);
    EXPECT_EQ(Machine().Frame(), 15u);
    EXPECT_EQ(ScreenDiff(Shown(), Status(c.message, c.x, 252)), "") << c.message;
    RunOutTheSound();
    EXPECT_TRUE(FindBursts(Machine().Samples()).empty());
    // Each round boots and installs both handlers again, so they come out before the next one.
    dev::RemoveKeyboard();
    dev::RemoveTimer();
  }
}

}  // namespace
}  // namespace zelk
