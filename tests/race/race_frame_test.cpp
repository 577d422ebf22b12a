// The frame loop of a race, run in-process on a made-up track: the start
// light sliding out, the end test, the sound keys, the engine tone and the
// skid marks, seen from a retrace hook at every displayed frame.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "platform/faces/keys.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/track_data.h"

namespace zelk {
namespace {

constexpr uint8_t ROAD = 192;  // takes skid marks, does not slow a car

// What a retrace shows: the frame loop's state as the frame is displayed.
struct Seen {
  uint64_t frame;
  int32_t lightCounter;
  bool racing;
  bool soundOn;
  bool speakerOn;
  uint16_t divisor;
  uint8_t corner[48][30];
};
std::vector<Seen>* g_seen = nullptr;
const race::RaceState* g_race = nullptr;

void Watch(uint64_t frame) {
  Seen s{frame,
         g_race->lightCounter,
         platform::TheKeys().Racing(),
         core::gameSettings.soundOn,
         platform::TheMachine().SpeakerIsOn(),
         platform::TheMachine().SpeakerCurrentDivisor(),
         {}};
  for (int y = 0; y < 48; ++y) std::memcpy(s.corner[y], gfx::Screen() + y * 320, 30);
  g_seen->push_back(s);
}

class RaceFrameTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    background_.assign(gfx::TRACK_FILE_SIZE, ROAD);
    sheet_.assign(gfx::PICTURE_SIZE, 0);
    // Light image 4: every row its own colour.
    for (int y = 0; y < 48; ++y) std::memset(&sheet_[y * 320 + 90], 100 + y, 30);
    gfx::BackgroundBuffer = background_.data();
    gfx::SheetBuffer = sheet_.data();
    core::gameSettings = core::GameSettings{};
    core::gameSettings.soundOn = false;
    core::gameSettings.lakrisOn = false;
  }
  void TearDown() override {
    dev::RemoveKeyboard();
    dev::RemoveTimer();
    gfx::FreeGraphics();
    gfx::BackgroundBuffer = nullptr;
    gfx::SheetBuffer = nullptr;
    g_seen = nullptr;
    g_race = nullptr;
    HeadlessTest::TearDown();
  }

  // A machine with these input events (frames counted from the loop's
  // start), the track data, the cars standing at their starts; the screen
  // shows the track with the last light image in its corner.
  void Start(const std::string& events = "") {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(events, "events");
    config.frameLimit = 2000;  // a loop that never ends fails the test
    gfx::FreeGraphics();       // a second start in one test builds the textures anew
    Boot(config);
    dev::InstallTimer(dev::TICK_RATE_HZ);
    ASSERT_TRUE(gfx::InitGraphics());
    dev::InstallKeyboard();
    uint8_t* data = background_.data() + gfx::TRACK_DATA_OFFSET;
    const uint16_t words[] = {200, 120, 250, 150, 0, 0, 0, 0, 300, 10, 20};  // finish line far away
    for (size_t i = 0; i < std::size(words); ++i) {
      data[2 * i] = static_cast<uint8_t>(words[i]);
      data[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    // A race as the settings set it up, the cars standing at their starts.
    race_ = race::RaceState{};
    race_.players = core::gameSettings.players;
    race_.laps = core::gameSettings.laps;
    race_.lakrisOn = core::gameSettings.lakrisOn;
    race_.twoCars = race::TwoCarsRace();
    race_.track = race::TrackDataOf(background_.data());
    for (int k = 1; k <= 2; ++k) {
      race::Car& car = race_.cars[k];
      car.x = k == 1 ? 200 : 250;
      car.y = k == 1 ? 120 : 150;
    }
    race::SetDefaultKeys();
    gfx::CopyRect(background_.data(), 0, 0, 0, 0, 320, 200);
    gfx::CopyRect(sheet_.data(), 90, 0, 0, 0, 30, 48);
    g_seen = &seen_;
    g_race = &race_;
    Machine().SetRetraceHook(&Watch);
  }
  // Runs the loop; the number of passes it made.
  uint64_t Run() {
    const uint64_t before = Machine().RetracesEnded();
    race::RunFrameLoop(race_);
    return Machine().RetracesEnded() - before;
  }

  std::vector<uint8_t> background_;
  std::vector<uint8_t> sheet_;
  std::vector<Seen> seen_;
  race::RaceState race_;
};

TEST_F(RaceFrameTest, StartLightSlidesOutOverFrames54To101) {
  Start("110 down ESC\n");
  EXPECT_EQ(Run(), 110u);
  EXPECT_FALSE(platform::TheKeys().Racing());
  ASSERT_EQ(seen_.size(), 110u);
  for (size_t i = 0; i < seen_.size(); ++i) {
    const int n = static_cast<int>(i) + 1;  // the racing frame
    const Seen& s = seen_[i];
    EXPECT_TRUE(s.racing);
    EXPECT_EQ(s.lightCounter, 100 - n);
    const int c = 101 - n;  // the counter as the frame used it
    for (int y = 0; y < 48; ++y) {
      // Rows above c show the image moved up by 47 - c rows; from c down
      // the track is back. Before frame 54 the whole image still stands.
      const int expected = c > 47 ? 100 + y : (y < c ? 100 + y + 47 - c : ROAD);
      for (int x = 0; x < 30; ++x) ASSERT_EQ(s.corner[y][x], expected) << "frame " << n << " row " << y;
    }
  }
}

TEST_F(RaceFrameTest, OnePlayerRaceEndsWhenCarOneHasFinishedAndStopped) {
  Start("500 down ESC\n");
  race_.cars[1].finished = true;
  race_.cars[1].speed = 0.5;  // rolls out by 0.03 a frame, to 0 in the 16th
  race_.cars[2].speed = 1.0;  // not racing: neither moved nor waited for
  EXPECT_EQ(Run(), 16u);
  EXPECT_TRUE(race_.raceOver);
  EXPECT_EQ(race_.cars[1].speed, 0.0);
  EXPECT_EQ(race_.cars[2].x, 250.0);
  EXPECT_EQ(race_.cars[2].speed, 1.0);
  // Car 2 was not drawn either: its start shows the bare track.
  for (int y = 140; y < 160; ++y) {
    for (int x = 240; x < 265; ++x) ASSERT_EQ(gfx::Screen()[y * 320 + x], ROAD);
  }
}

TEST_F(RaceFrameTest, ASpeedBelowZeroCountsAsStopped) {
  Start("500 down ESC\n");
  race_.cars[1].finished = true;
  race_.cars[1].speed = -0.5;
  EXPECT_EQ(Run(), 1u);
  EXPECT_TRUE(race_.raceOver);
}

TEST_F(RaceFrameTest, TwoPlayerRaceWaitsForBothCars) {
  core::gameSettings.players = 2;
  Start("40 down ESC\n");
  race_.cars[1].finished = true;  // done and standing; car 2 still racing
  EXPECT_EQ(Run(), 40u);
  EXPECT_FALSE(race_.raceOver);

  seen_.clear();
  Start("40 down ESC\n");
  race_.cars[1].finished = true;
  race_.cars[2].finished = true;
  race_.cars[2].speed = -0.3;
  EXPECT_EQ(Run(), 1u);
  EXPECT_TRUE(race_.raceOver);
}

TEST_F(RaceFrameTest, SoundKeysAndTheEngineTone) {
  // The keypad's minus and plus, or the main row's - and =.
  for (const auto& [minus, plus] : {std::pair{"KP_MINUS", "KP_PLUS"}, std::pair{"MINUS", "EQUALS"}}) {
    SCOPED_TRACE(minus);
    core::gameSettings.soundOn = true;
    seen_.clear();
    // Minus from frame 3, plus as well from frame 6.
    Start(std::string("3 down ") + minus + "\n6 down " + plus + "\n10 down ESC\n");
    core::Randomize(99);
    EXPECT_EQ(Run(), 10u);
    ASSERT_EQ(seen_.size(), 10u);
    // The tone of a car standing still: 40 Hz plus a rattle 0..6 drawn from
    // the game's generator each frame the sound is on.
    core::Randomize(99);
    for (const Seen& s : seen_) {
      const size_t n = &s - seen_.data() + 1;
      const bool quiet = n >= 4 && n <= 6;  // minus seen in frames 4..6, plus from 7 on
      EXPECT_EQ(s.soundOn, !quiet) << "frame " << n;
      EXPECT_EQ(s.speakerOn, !quiet) << "frame " << n;
      if (quiet) continue;
      const uint32_t hz = 40 + core::Random(7);
      EXPECT_EQ(s.divisor, dev::PIT_CLOCK_HZ / hz) << "frame " << n;
    }
  }
}

TEST_F(RaceFrameTest, SkidMarksOnlyWithLakris) {
  core::gameSettings.players = 2;
  for (bool lakris : {false, true}) {
    core::gameSettings.lakrisOn = lakris;
    std::fill(background_.begin(), background_.begin() + 64000, ROAD);
    Start("5 down ESC\n");
    // Both cars stand turned 30 degrees against their heading: a slide.
    race_.cars[1].facing = 30;
    race_.cars[2].facing = -30;
    Run();
    int marked = 0;
    for (int i = 0; i < 64000; ++i) marked += background_[i] != ROAD;
    if (!lakris) {
      EXPECT_EQ(marked, 0);
      continue;
    }
    // Each car's two wheel points, marked in the deepest shade.
    EXPECT_EQ(marked, 4);
    EXPECT_EQ(background_[(120 - 2) * 320 + 201],
              198);  // car 1: Round(200 + 2 sin 30), Round(120 - 2 cos 30)
    EXPECT_EQ(background_[(120 + 2) * 320 + 199], 198);
    EXPECT_EQ(background_[(150 - 2) * 320 + 249], 198);  // car 2 at -30 degrees
    EXPECT_EQ(background_[(150 + 2) * 320 + 251], 198);
  }
}

}  // namespace
}  // namespace zelk
