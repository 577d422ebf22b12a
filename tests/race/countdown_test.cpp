// The countdown before the frames of a race: the start light, the messages,
// the beeps, and 4.6 seconds with sound or without.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "race/race_phases.h"
#include "screen_reader.h"
#include "wav_reader.h"

namespace zelk {
namespace {

// A tick of the 100 Hz timer: divisor 11,931.
constexpr double TICK_SECONDS = 11931.0 / static_cast<double>(platform::PIT_CLOCK_HZ);

class CountdownTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    // The raw square wave, whose pitch and edges the test reads.
    platform::MachineConfig config;
    config.speaker.raw = true;
    Boot(config);
    Machine().KeepSamples(true);
    dev::InstallTimer(dev::TICK_RATE_HZ);
    background_.assign(gfx::TRACK_FILE_SIZE, 20);
    sheet_.assign(gfx::PICTURE_SIZE, 0);
    // Each light image is one colour (40, 41, 42, 43) with its row number
    // in the right-most column, so a slid image can be recognised.
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 120; ++x)
        sheet_[y * 320 + x] = static_cast<uint8_t>(x % 30 == 29 ? 150 + y : 40 + x / 30);
    }
    gfx::BackgroundBuffer = background_.data();
    gfx::SheetBuffer = sheet_.data();
    std::memset(gfx::Screen(), 20, gfx::SCREEN_BYTES);
    core::gameSettings = core::GameSettings{};
    dev::stopwatches[1] = 1234;
  }
  void TearDown() override {
    dev::RemoveTimer();
    gfx::BackgroundBuffer = nullptr;
    gfx::SheetBuffer = nullptr;
    HeadlessTest::TearDown();
  }
  double Seconds() { return double(Machine().Now()) / static_cast<double>(platform::PIT_CLOCK_HZ); }

  std::vector<uint8_t> background_;
  std::vector<uint8_t> sheet_;
};

TEST_F(CountdownTest, BeepsAtTheirTimesAndEndsOnGo) {
  const double start = Seconds();
  race::CountDown();
  // Four waits of 100, 130, 130 and 100 ticks; each can be one tick short.
  const double took = Seconds() - start;
  EXPECT_GE(took, (460 - 6) * TICK_SECONDS);
  EXPECT_LE(took, 460 * TICK_SECONDS + 1e-6);
  EXPECT_LE(dev::ReadStopwatch(1), 1u);  // the race clock starts at "GO!"
  EXPECT_FALSE(Machine().SpeakerIsOn());

  // 450 Hz from 1.0 s for 0.8 s, again from 2.3 s, then 600 Hz from 3.6 s
  // for 1.0 s; silence between them.
  const auto spans = testing::ToneSpans(Machine().Samples());
  ASSERT_EQ(spans.size(), 3u);
  const double hz[] = {450, 450, 600};
  const double at[] = {1.0, 2.3, 3.6};
  const double length[] = {0.8, 0.8, 1.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(spans[i].hz, hz[i], 3) << "beep " << i;
    EXPECT_NEAR(double(spans[i].start) / testing::WAV_RATE, at[i], 0.03) << "beep " << i;
    EXPECT_NEAR(double(spans[i].end - spans[i].start) / testing::WAV_RATE, length[i], 0.03) << "beep " << i;
  }
}

TEST_F(CountdownTest, WithSoundOffTheSameWaitsInSilence) {
  core::gameSettings.soundOn = false;
  const double start = Seconds();
  race::CountDown();
  const double took = Seconds() - start;
  EXPECT_GE(took, (460 - 6) * TICK_SECONDS);
  EXPECT_LE(took, 460 * TICK_SECONDS + 1e-6);
  EXPECT_TRUE(testing::ToneSpans(Machine().Samples()).empty());
  EXPECT_LT(testing::Level(Machine().Samples(), 0, Machine().Samples().size()), 0.01);
}

TEST_F(CountdownTest, LeavesTheLastLightAndNoMessage) {
  race::CountDown();
  const uint8_t* screen = gfx::Screen();
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(screen[y * 320 + x], sheet_[y * 320 + 90 + x]) << x << "," << y;
  }
  // "GET READY!" and "GO!" have been erased from the track picture.
  EXPECT_EQ(testing::CountColour(screen, 253), 0);
  EXPECT_EQ(testing::CountColour(screen, 1), 0);
  for (int i = 48 * 320; i < 64000; ++i) ASSERT_EQ(screen[i], 20) << "offset " << i;
}

TEST_F(CountdownTest, ShowsGetReadyThenGo) {
  // Frame dumps are what the player saw at those retraces: "GET READY!"
  // shows from about 1.0 s, "GO!" from 3.6 s.
  platform::MachineConfig config;
  testing::TempDir dir;
  config.dumpDir = dir.Path().string();
  config.dumpFrames = {35, 60, 150, 250, 270, 310};
  Boot(config);
  dev::InstallTimer(dev::TICK_RATE_HZ);
  race::CountDown();
  auto readFrame = [&](int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.bin", frame);
    std::ifstream in(dir.Path() / name, std::ios::binary);
    std::vector<uint8_t> bytes(64768);
    in.read(reinterpret_cast<char*>(bytes.data()), 64768);
    return bytes;
  };
  struct Seen {
    int frame;
    uint8_t light;  // colour of the light image on screen
    const char* message;
  };
  // Retrace k begins at k / 70.086 s.
  const Seen seen[] = {{35, 40, ""},     {60, 40, ""},    {150, 41, "GET READY!"}, {250, 42, "GET READY!"},
                       {270, 43, "GO!"}, {310, 43, "GO!"}};
  for (const Seen& s : seen) {
    const auto frame = readFrame(s.frame);
    EXPECT_EQ(frame[10 * 320 + 10], s.light) << "frame " << s.frame;
    const int x = std::string(s.message) == "GO!" ? 150 : 125;
    EXPECT_EQ(testing::ReadText(frame.data(), x, 100, 253, 10), s.message) << "frame " << s.frame;
  }
}

}  // namespace
}  // namespace zelk
