// The autopilot laps every track through the real car steps; lap times on
// the shipped tracks are printed and checked against their targets.
#include "race/autopilot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "cars_fixture.h"
#include "platform/headless/headless_machine.h"
#include "race/autopilot_plan.h"
#include "race/track_data.h"
#include "race_driver.h"
#include "synthetic_track.h"

namespace zelk::testing {
namespace {

constexpr int THREE_LAPS_AT_MOST = 70 * 120;  // two minutes of frames

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using AutopilotTest = CarsTest;

TEST_F(AutopilotTest, LapsTheSyntheticOvalWithBothCars) {
  LoadTrack(SyntheticTrack());
  const RaceRun run = DriveRace(2, 3, THREE_LAPS_AT_MOST);
  for (int k = 1; k <= 2; ++k) {
    const CarRun& c = run.cars[k];
    std::printf("oval, car %d: laps %s rough frames %d top speed %.2f\n", k, Seconds(c.lapTimes).c_str(),
                c.roughFrames, c.topSpeed);
    EXPECT_TRUE(c.finished) << "car " << k;
    EXPECT_EQ(c.lapTimes.size(), 3u);
  }
  EXPECT_NE(run.winner, 0);
}

// Flying laps (every lap after the first, which starts from the grid) of a
// good driver on each shipped track, in seconds: track 1 is made for laps
// of 9 to 11 seconds; the others only need to be a sensible race.
struct TrackTarget {
  int track;
  double fastest, slowest;
};
constexpr TrackTarget TARGETS[] = {{1, 9.0, 11.0}, {2, 6.0, 16.0}, {3, 6.0, 16.0}};
// Lap 1 also holds the start from standing and the run to the line.
constexpr double FIRST_LAP_EXTRA = 2.5;

// The races run one after another, each planned for its own track.
TEST_F(AutopilotTest, LapsEveryShippedTrackWithinItsTarget) {
  for (const TrackTarget& target : TARGETS) {
    const auto path = GameDataDir() / ("bana" + std::to_string(target.track) + ".lev");
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), static_cast<size_t>(gfx::TRACK_FILE_SIZE));
    LoadTrack(file);
    const RaceRun run = DriveRace(2, 3, THREE_LAPS_AT_MOST);
    for (int k = 1; k <= 2; ++k) {
      const CarRun& c = run.cars[k];
      std::printf("track %d, car %d: laps %s rough frames %d top speed %.2f\n", target.track, k,
                  Seconds(c.lapTimes).c_str(), c.roughFrames, c.topSpeed);
      ASSERT_TRUE(c.finished) << "track " << target.track << " car " << k;
      ASSERT_EQ(c.lapTimes.size(), 3u);
      EXPECT_LT(c.lapTimes[0] / 100.0, target.slowest + FIRST_LAP_EXTRA)
          << "first lap, track " << target.track;
      for (size_t lap = 1; lap < c.lapTimes.size(); ++lap) {
        EXPECT_GE(c.lapTimes[lap] / 100.0, target.fastest) << "lap " << lap + 1 << ", track " << target.track;
        EXPECT_LE(c.lapTimes[lap] / 100.0, target.slowest) << "lap " << lap + 1 << ", track " << target.track;
      }
      EXPECT_LT(c.roughFrames, 30) << "track " << target.track << " car " << k;
      EXPECT_EQ(c.finishTime, static_cast<uint32_t>(run.last.cars[k].finishTime));
    }
    EXPECT_NE(run.winner, 0);
  }
}

// A finished car is braked to a stop, wherever it starts: behind the line,
// on it (the first crossing is counted in the first frame) or past it with
// its back to the line.
TEST_F(AutopilotTest, FinishesAndStopsFromAnyStart) {
  for (uint16_t startX : {130, 160, 200}) {
    std::vector<uint8_t> file = SyntheticTrack();
    PutWord(file, 0, startX);
    LoadTrack(file);
    const RaceRun run = DriveRace(1, 3, THREE_LAPS_AT_MOST);
    ASSERT_TRUE(run.cars[1].finished) << "start x " << startX;
    EXPECT_EQ(run.cars[1].lapTimes.size(), 3u) << "start x " << startX;
    EXPECT_LT(run.last.cars[1].speed, 0.01);
  }
}

// A track is planned once: the next race on it takes the same plan, and a
// track changed in place (one pixel of the picture, a checkpoint moved) is
// planned anew.
TEST_F(AutopilotTest, KeepsEachTracksPlan) {
  LoadTrack(SyntheticTrack());
  const race::TrackData track = race::TrackDataOf(gfx::BackgroundBuffer);
  const race::AutopilotPlan* first = &race::PlanTrack(gfx::BackgroundBuffer, track);
  EXPECT_EQ(&race::PlanTrack(gfx::BackgroundBuffer, track), first);

  std::vector<uint8_t> changed = SyntheticTrack();
  changed[100 * 320 + 5] ^= 1;
  const race::AutopilotPlan* other = &race::PlanTrack(changed.data(), race::TrackDataOf(changed.data()));
  EXPECT_NE(other, first);
  race::TrackData moved = track;
  moved.finishLine.x = static_cast<uint16_t>(moved.finishLine.x + 1);
  EXPECT_NE(&race::PlanTrack(gfx::BackgroundBuffer, moved), first);
  EXPECT_EQ(&race::PlanTrack(gfx::BackgroundBuffer, track), first) << "kept while others are made";
}

// A machine with a thread to spare, as the window is: the work set aside
// runs at once beside the test's thread.
class SpareThreadMachine : public platform::HeadlessMachine {
 public:
  SpareThreadMachine() : HeadlessMachine(QuietConfig()) {}
  std::future<void> StartAside(std::function<void()> work) override {
    ++started;
    return std::async(std::launch::async, std::move(work));
  }
  int started = 0;
};

void ExpectSamePlan(const race::AutopilotPlan& got, const race::AutopilotPlan& want) {
  ASSERT_EQ(got.targets.size(), want.targets.size());
  for (size_t t = 0; t < want.targets.size(); ++t) {
    const race::AutopilotTarget& g = got.targets[t];
    const race::AutopilotTarget& w = want.targets[t];
    EXPECT_EQ(g.kind, w.kind) << "target " << t;
    EXPECT_EQ(g.checkpoint, w.checkpoint) << "target " << t;
    ASSERT_EQ(g.area.size(), w.area.size()) << "target " << t;
    for (size_t i = 0; i < w.area.size(); ++i) {
      EXPECT_TRUE(g.area[i].x == w.area[i].x && g.area[i].y == w.area[i].y) << "target " << t;
    }
    for (int y = 0; y < gfx::SCREEN_HEIGHT; ++y) {
      for (int x = 0; x < gfx::SCREEN_WIDTH; ++x) {
        ASSERT_EQ(g.field.At(x, y), w.field.At(x, y)) << "target " << t << " at " << x << "," << y;
      }
    }
  }
}

// A plan begun ahead on another thread is the plan made at once, taken by
// the race that asks for it; a track planned meanwhile is planned at once,
// and a track kept or begun already is not begun again.
TEST_F(AutopilotTest, APlanBegunAheadIsThePlanMadeAtOnce) {
  SpareThreadMachine spare;
  platform::SetMachine(&spare);
  std::vector<uint8_t> ahead = SyntheticTrack();
  ahead[150 * 320 + 7] ^= 2;  // a track no other test has planned
  const race::TrackData track = race::TrackDataOf(ahead.data());
  race::PlanTrackAhead(ahead.data(), track);
  race::PlanTrackAhead(ahead.data(), track);
  EXPECT_EQ(spare.started, 1);

  std::vector<uint8_t> other = SyntheticTrack();
  other[120 * 320 + 9] ^= 2;
  const race::TrackData otherTrack = race::TrackDataOf(other.data());
  ExpectSamePlan(race::PlanTrack(other.data(), otherTrack), race::MakeAutopilotPlan(other.data(), otherTrack));

  const race::AutopilotPlan* taken = &race::PlanTrack(ahead.data(), track);
  ExpectSamePlan(*taken, race::MakeAutopilotPlan(ahead.data(), track));
  EXPECT_EQ(&race::PlanTrack(ahead.data(), track), taken);
  race::PlanTrackAhead(ahead.data(), track);
  EXPECT_EQ(spare.started, 1) << "a kept plan is not made again";
  platform::SetMachine(&Machine());
}

}  // namespace
}  // namespace zelk::testing
