// CheckLapProgress: checkpoints in any order, one crossing per visit of the
// finish line, lap times, the finish and the race_.winner.
#include "race/lap_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/car.h"
#include "race/race_state.h"
#include "race/track_data.h"

namespace zelk::race {
namespace {

// Spots on a made-up track: the finish line at x 100 (rows 50..150) and
// checkpoints 1..4 at x 200, 250, 300 and 20; checkpoint 4 overlaps 3's
// column in test cases that move it.
struct Spot {
  double x, y;
};
constexpr Spot OFF = {150, 100};
constexpr Spot FINISH = {100, 100};
constexpr Spot CP[5] = {{0, 0}, {200, 100}, {250, 100}, {300, 100}, {20, 100}};

class LapProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    race_ = RaceState{};
    race_.track.finishLine = {100, 50, 150};
    race_.track.checkpoints[1] = {200, 50, 150};
    race_.track.checkpoints[2] = {250, 50, 150};
    race_.track.checkpoints[3] = {300, 50, 150};
    race_.track.checkpoints[4] = {20, 50, 150};
    race_.track.checkpointCount = 3;
    race_.laps = 3;
    race_.winner = 0;
    race_.clock = 0;
    for (int k = 1; k <= 2; ++k) StartRace(race_.cars[k]);
  }

  RaceState race_;

  // The race start's values for the lap bookkeeping.
  void StartRace(Car& c) {
    c.lineArmed = true;
    c.lapCount = -1;
    c.lastLapTime = c.lapStartTime = 0;
    c.bestLapTime = 20000;
    c.worstLapTime = 0;
    c.finished = false;
    for (int i = 1; i <= race_.track.checkpointCount; ++i) c.checkpointPassed[i] = true;
  }
  void Visit(Spot s, int k = 1, int frames = 1) {
    race_.cars[k].x = s.x;
    race_.cars[k].y = s.y;
    for (int i = 0; i < frames; ++i) CheckLapProgress(race_, k);
  }
  // From the start line round checkpoints `order` and back onto the line.
  void Lap(const std::vector<int>& order, uint32_t clockAtLine, int k = 1) {
    for (int i : order) {
      Visit(OFF, k);
      Visit(CP[i], k);
    }
    Visit(OFF, k);
    race_.clock = clockAtLine;
    Visit(FINISH, k);
  }
};

TEST_F(LapProgressTest, FirstArrivalOnTheLineStartsLapOneWithoutCheckpoints) {
  Visit(OFF);
  EXPECT_EQ(race_.cars[1].lapCount, -1);
  race_.clock = 250;
  Visit(FINISH);
  EXPECT_EQ(race_.cars[1].lapCount, 0);
  EXPECT_EQ(race_.cars[1].lapStartTime, 0.0);  // lap 1 runs from the clock's start
  EXPECT_EQ(race_.cars[1].lastLapTime, 0.0);
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(race_.cars[1].checkpointPassed[i]);
}

TEST_F(LapProgressTest, StayingOnTheLineCountsOnce) {
  Visit(FINISH, 1, 50);
  EXPECT_EQ(race_.cars[1].lapCount, 0);
  EXPECT_FALSE(race_.cars[1].lineArmed);
  // Away and back without the checkpoints: nothing, but armed again.
  Visit(OFF);
  EXPECT_TRUE(race_.cars[1].lineArmed);
  Visit(FINISH, 1, 5);
  EXPECT_EQ(race_.cars[1].lapCount, 0);
}

TEST_F(LapProgressTest, CheckpointsInAnyOrderCompleteALap) {
  const std::vector<std::vector<int>> orders = {{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {3, 2, 1}};
  for (const auto& order : orders) {
    SetUp();
    Visit(FINISH);
    Lap(order, 1000);
    EXPECT_EQ(race_.cars[1].lapCount, 1) << "order starting " << order[0];
    EXPECT_EQ(race_.cars[1].lastLapTime, 1000.0);
  }
  SetUp();
  Visit(FINISH);
  Lap({1, 3}, 1000);  // one missing
  EXPECT_EQ(race_.cars[1].lapCount, 0);
  EXPECT_TRUE(race_.cars[1].lineArmed);
}

TEST_F(LapProgressTest, EdgesOfTheLines) {
  struct Case {
    Spot at;
    bool on;
  };
  const Case cases[] = {{{100, 100}, true},  {{104.9, 100}, true}, {{95.1, 100}, true},
                        {{105, 100}, false}, {{95, 100}, false},   {{100, 50}, true},
                        {{100, 150}, true},  {{100, 49.9}, false}, {{100, 150.1}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(OnTrackLine(race_.track.finishLine, c.at.x, c.at.y), c.on) << c.at.x << "," << c.at.y;
  }
  // Upside down: never touched.
  EXPECT_FALSE(OnTrackLine(TrackLine{100, 150, 50}, 100, 100));
}

TEST_F(LapProgressTest, NoCheckpointsCountsEveryReturn) {
  for (int16_t count : {0, -3}) {
    SetUp();
    race_.track.checkpointCount = count;
    Visit(FINISH);
    for (int lap = 1; lap <= 2; ++lap) {
      Visit(OFF);
      Visit(FINISH, 1, 3);
      EXPECT_EQ(race_.cars[1].lapCount, lap) << "count " << count;
    }
  }
}

TEST_F(LapProgressTest, OverlappingCheckpointsAreTakenOneAFrameLowestFirst) {
  race_.track.checkpoints[2] = {204, 50, 150};  // x 200 lies on both
  Visit(FINISH);
  Visit(OFF);
  Visit(CP[1], 1, 3);
  EXPECT_TRUE(race_.cars[1].checkpointPassed[1]);
  EXPECT_FALSE(race_.cars[1].checkpointPassed[2]);
  Visit({206, 100});  // on checkpoint 2 only
  EXPECT_TRUE(race_.cars[1].checkpointPassed[2]);
}

TEST_F(LapProgressTest, ACheckpointOnTheFinishLineCountsNoCrossingThere) {
  race_.track.checkpointCount = 1;
  race_.track.checkpoints[1] = {102, 90, 110};
  Visit({100, 60});  // lap 0 from the start
  Visit(OFF);
  Visit(FINISH, 1, 10);  // takes the checkpoint, then stays on the line
  EXPECT_TRUE(race_.cars[1].checkpointPassed[1]);
  EXPECT_EQ(race_.cars[1].lapCount, 0);
  Visit(OFF);
  Visit({100, 60});  // back onto the line, away from the checkpoint
  EXPECT_EQ(race_.cars[1].lapCount, 1);
}

TEST_F(LapProgressTest, LapTimesBestAndWorst) {
  Visit(FINISH);
  Lap({1, 2, 3}, 1900);
  Lap({1, 2, 3}, 4000);
  race_.laps = 9;
  Lap({1, 2, 3}, 6000);
  EXPECT_EQ(race_.cars[1].bestLapTime, 1900.0);
  EXPECT_EQ(race_.cars[1].worstLapTime, 2100.0);
  EXPECT_EQ(race_.cars[1].lastLapTime, 2000.0);
  EXPECT_EQ(race_.cars[1].lapStartTime, 6000.0);

  SetUp();
  Visit(FINISH);
  Lap({1, 2, 3}, 21000);  // longer than 200 s
  EXPECT_EQ(race_.cars[1].bestLapTime, 20000.0);
  EXPECT_EQ(race_.cars[1].worstLapTime, 21000.0);
  Lap({1, 2, 3}, 22000);
  EXPECT_EQ(race_.cars[1].bestLapTime, 1000.0);
}

TEST_F(LapProgressTest, TheFourthCrossingOfThreeLapsFinishesAndWins) {
  Visit(FINISH);
  Lap({1, 2, 3}, 1000);
  Lap({1, 2, 3}, 2000);
  EXPECT_FALSE(race_.cars[1].finished);
  EXPECT_EQ(race_.winner, 0);
  race_.cars[1].finishTime = 12345;
  Lap({1, 2, 3}, 70000);  // past 655.35 s: the clock does not wrap
  EXPECT_TRUE(race_.cars[1].finished);
  EXPECT_EQ(race_.cars[1].finishTime, 70000u);
  EXPECT_EQ(race_.winner, 1);

  // Car 2 finishing later is not the race_.winner; a further lap of car 1 counts
  // but changes nothing else.
  Visit(FINISH, 2);
  for (int lap = 0; lap < 3; ++lap) Lap({1, 2, 3}, 80000 + lap, 2);
  EXPECT_TRUE(race_.cars[2].finished);
  EXPECT_EQ(race_.cars[2].finishTime, 80002u);
  EXPECT_EQ(race_.winner, 1);
  Lap({1, 2, 3}, 90000);
  EXPECT_EQ(race_.cars[1].lapCount, 4);
  EXPECT_EQ(race_.cars[1].finishTime, 70000u);
  EXPECT_TRUE(race_.cars[1].finished);
}

TEST_F(LapProgressTest, CarOneWinsATieInTheSameFrame) {
  for (int k = 1; k <= 2; ++k) {
    Visit(FINISH, k);
    for (int lap = 0; lap < 2; ++lap) Lap({1, 2, 3}, 1000 * (lap + 1), k);
    for (int i = 1; i <= 3; ++i) {
      Visit(OFF, k);
      Visit(CP[i], k);
    }
    Visit(OFF, k);
  }
  race_.clock = 3000;
  Visit(FINISH, 1);  // car 1 first, as the frame loop does
  Visit(FINISH, 2);
  EXPECT_TRUE(race_.cars[1].finished);
  EXPECT_TRUE(race_.cars[2].finished);
  EXPECT_EQ(race_.winner, 1);
}

}  // namespace
}  // namespace zelk::race
