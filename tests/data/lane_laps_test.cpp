// Every way round a track counts its laps: a car hugging either verge, or
// on the grass just beyond either kerb, has every lap counted, each timed
// as long as the car took to come round; a car cutting across the infield
// gains none; and races on the middle of the road go frame for frame as
// they did when the lines spanned the road alone.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "cars/cars_fixture.h"
#include "cars/synthetic_track.h"
#include "data_files.h"
#include "datagen/track_source.h"
#include "lane_driver.h"
#include "race/autopilot.h"

namespace zelk::testing {
namespace {

constexpr int LAPS = 3;
// The tightest bend a car follows on the grass: it turns by 2 degrees a
// frame at a crawl of 0.133 pixels a frame.
constexpr double CAR_TURN = 4.0;

// The source a track file was painted from.
datagen::TrackSource SourceOf(const std::string& file) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(ZELK_SOURCE_DIR) + "/data/tracks")) {
    if (entry.path().extension() != ".trk") continue;
    datagen::TrackSource source = datagen::TrackSource::Read(entry.path());
    if (source.fileName == file) return source;
  }
  ADD_FAILURE() << "no source for " << file;
  return {};
}

using LaneLapsTest = CarsTest;

// What car 1 did on its lane: the lap times the race counted, and the race
// clock each time the car came onto the finish line's columns, once round.
struct LaneRun {
  std::vector<double> lapTimes;
  std::vector<uint32_t> rounds;
  int lapCount = 0;
  int frames = 0;
  int roughFrames = 0;
  // The farthest from its lane on a line, once on its way (where the lane
  // bends no tighter than a car can follow).
  double offLaneAtLines = 0;
  // Where the car crossed the column watched, if any: the row, and whether
  // it went right (+1) or left (-1).
  std::vector<std::pair<double, int>> crossings;
};

// Car 1 from its start round the lane of the track loaded, until it has
// come onto the finish line's columns `wantedRounds` times.
LaneRun DriveLane(Lane lane, const datagen::CentreLine& centre, int wantedRounds, int watchX = -1) {
  const race::TrackData track = race::TrackDataOf(gfx::BackgroundBuffer);
  const double startX = track.car1StartX, startY = track.car1StartY;
  LaneDriver driver(std::move(lane), startX, startY, centre.Nearest(startX, startY).s);
  // Where round the lap the finish line lies: the centre line's distance
  // where it crosses the line.
  const GameFile file{
      "", std::vector<uint8_t>(gfx::BackgroundBuffer, gfx::BackgroundBuffer + gfx::TRACK_FILE_SIZE)};
  const Line road = RoadPart(file, file.LineAt(0));
  double nextFinish = centre.Nearest(track.finishLine.x, (road.top + road.bottom) / 2.0).s;
  while (nextFinish < driver.Progress()) nextFinish += centre.Length();
  LaneRun run;
  bool inColumns = false;
  int32_t lapsSeen = -1;
  double lastX = startX;
  const int maxFrames = static_cast<int>((wantedRounds + 1) * (driver.Length() / 0.12 + 600));
  run.frames = RunRace(
      1, LAPS, maxFrames, [&](race::RaceState& race, int, int) { return driver.Decide(race.cars[1]); },
      [&](const race::RaceState& race, int, uint32_t clock) {
        const race::Car& c = race.cars[1];
        const bool in = std::fabs(c.x - track.finishLine.x) < LINE_REACH;
        if (in && !inColumns && driver.Progress() >= nextFinish - 20) {
          run.rounds.push_back(clock);
          nextFinish += centre.Length();
        }
        inColumns = in;
        if (watchX >= 0 && (lastX < watchX) != (c.x < watchX)) run.crossings.push_back({c.y, c.x > lastX ? 1 : -1});
        lastX = c.x;
        if (c.lapCount != lapsSeen) {
          if (c.lapCount > 0) run.lapTimes.push_back(c.lastLapTime);
          lapsSeen = c.lapCount;
        }
        run.roughFrames += gfx::IsRoughGround(race.noseColour[1]) ? 1 : 0;
        for (int i = 0; i <= track.checkpointCount && !run.rounds.empty(); ++i) {
          const race::TrackLine& line = i == 0 ? track.finishLine : track.checkpoints[i];
          if (race::OnTrackLine(line, c.x, c.y) && driver.BendNear() >= CAR_TURN)
            run.offLaneAtLines = std::max(run.offLaneAtLines, driver.OffLane(c));
        }
        run.lapCount = c.lapCount;
        return static_cast<int>(run.rounds.size()) < wantedRounds;
      });
  return run;
}

// The side of the road the infield lies on: +1 right on a circuit that
// turns clockwise, -1 left.
int InsideSide(const datagen::CentreLine& centre) {
  double turn = 0;
  for (const datagen::PathElement& e : centre.Elements()) turn += e.arc ? e.sweep : 0;
  return turn > 0 ? 1 : -1;
}

std::vector<uint8_t> TrackFile(const std::string& name) {
  const std::vector<uint8_t> file = ReadBytes(GameDataDir() / name);
  EXPECT_EQ(file.size(), static_cast<size_t>(gfx::TRACK_FILE_SIZE)) << name;
  return file;
}

// A lane beside the centre line, `beyond` pixels past the verge (inside it
// when negative), on the left or the right of the road as the race runs.
struct LaneCase {
  const char* name;
  double beyondVerge;
  int side;  // -1 left, +1 right
};
constexpr LaneCase LANES[] = {
    {"hugging the left verge", -3.0, -1},
    {"hugging the right verge", -3.0, 1},
    {"on the grass left of the kerb", 3.5, -1},
    {"on the grass right of the kerb", 3.5, 1},
};

class EveryLane : public LaneLapsTest, public ::testing::WithParamInterface<std::tuple<const char*, int>> {};

// The lap times a run counted are the times the car took to come round.
void ExpectLapTimesAsDriven(const LaneRun& run) {
  ASSERT_EQ(run.rounds.size(), static_cast<size_t>(LAPS + 1)) << "the car did not get round";
  EXPECT_EQ(run.lapCount, LAPS);
  std::vector<double> asDriven;
  for (size_t k = 1; k < run.rounds.size(); ++k)
    asDriven.push_back(run.rounds[k] - (k == 1 ? 0.0 : run.rounds[k - 1]));
  EXPECT_EQ(run.lapTimes, asDriven);
}

// Each lap of the lane counts, in the frame the car comes onto the finish
// line's columns: the lap times are the times the car took to come round.
void ExpectLapsAsDriven(const char* file, const LaneCase& lane) {
  const datagen::TrackSource source = SourceOf(file);
  const datagen::CentreLine centre(source.corners);
  const double lateral = lane.side * (source.width / 2 + lane.beyondVerge);
  const LaneRun run = DriveLane(OffsetLane(centre, lateral), centre, LAPS + 1);
  std::printf(
      "%s, %s (the %s): laps %s(%d frames, %d%% on rough ground, %.1f px off the lane on the lines)\n", file,
      lane.name, lane.side == InsideSide(centre) ? "inside" : "outside", Seconds(run.lapTimes).c_str(),
      run.frames, 100 * run.roughFrames / run.frames, run.offLaneAtLines);
  ExpectLapTimesAsDriven(run);
  if (::testing::Test::HasFatalFailure()) return;
  // The car was where its lane lies when it passed the lines, and a lane on
  // the grass is on the grass.
  EXPECT_LT(run.offLaneAtLines, 1.5);
  if (lane.beyondVerge > 0) {
    EXPECT_GT(run.roughFrames, run.frames * 9 / 10);
  }
}

TEST_P(EveryLane, CountsEveryLapAsDriven) {
  const auto [file, laneIndex] = GetParam();
  LoadTrack(TrackFile(file));
  ExpectLapsAsDriven(file, LANES[laneIndex]);
}

// Treskoga's S runs there and back with 11 rows of turf between its two
// stretches and a wall of tyres down the turf's middle (rows 108 to 110).
// Right of the centre line by 4 pixels beyond the verge, a car runs along
// the wall on both stretches: above it one way and below it the other,
// each time past its own stretch's checkpoint.
TEST_F(LaneLapsTest, AlongTheTyreWallInTheS) {
  LoadTrack(TrackFile("bana3.lev"));
  ExpectLapsAsDriven("bana3.lev", {"along the tyre wall in the S", 4.0, 1});
}

// The centre lane with a detour onto the ground beside a straight stretch
// of road (its centre row `stretchY`) where it passes column `x`: level on
// row `row` for FLAT pixels either side of the column, eased there and back
// over RAMP pixels.
Lane DetourAt(Lane lane, int x, double stretchY, double row) {
  constexpr double FLAT = 12, RAMP = 20;
  for (LanePoint& p : lane.points) {
    const double d = std::fabs(p.x - x);
    if (std::fabs(p.y - stretchY) > 0.5 || d > FLAT + RAMP) continue;
    const double t = d <= FLAT ? 1.0 : (FLAT + RAMP - d) / RAMP;
    p.y = stretchY + (row - stretchY) * t * t * (3 - 2 * t);
  }
  return lane;
}

// Treskoga's S comes back along the straight with 11 rows of turf between
// the two, where the last checkpoint (on the S) and the finish line (on the
// straight) stand at different columns: each reaches across the turf to the
// other road's verge. A car crossing either line on any row of that turf
// has every lap counted, each timed as driven.
TEST_F(LaneLapsTest, EveryRowOfTheTurfBesideTheSCountsAtBothLines) {
  const std::vector<uint8_t> file = TrackFile("bana3.lev");
  const GameFile track{"bana3.lev", file};
  const datagen::TrackSource source = SourceOf("bana3.lev");
  const datagen::CentreLine centre(source.corners);
  struct Crossing {
    const char* name;
    int line;
    double stretchY;
    int way;  // the way the race runs there: +1 right, -1 left
  };
  const Crossing crossings[] = {{"the last checkpoint", 3, 129, -1}, {"the finish line", 0, 168, 1}};
  // The turf: the rows between the two roads in every column of both lines.
  int first = 0, last = H;
  for (const Crossing& c : crossings) {
    const Line line = track.LineAt(c.line);
    for (int x = line.x - LINE_REACH; x <= line.x + LINE_REACH; ++x) {
      int y = 129;
      while (track.Road(x, y)) ++y;
      first = std::max(first, y);
      while (!track.Road(x, y)) ++y;
      last = std::min(last, y - 1);
    }
  }
  ASSERT_EQ(last - first + 1, 11) << first << ".." << last;
  for (const Crossing& c : crossings) {
    for (int row = first; row <= last; ++row) {
      SCOPED_TRACE(std::string(c.name) + " on row " + std::to_string(row));
      LoadTrack(file);
      const int x = track.LineAt(c.line).x;
      const LaneRun run = DriveLane(DetourAt(OffsetLane(centre, 0), x, c.stretchY, row), centre, LAPS + 1, x);
      ExpectLapTimesAsDriven(run);
      // The car crossed the line's column on that row (the driver holds a
      // lane on rough ground to about half a row), once a lap; it crossed
      // the column elsewhere on other stretches.
      int onTheTurf = 0;
      for (const auto& [y, way] : run.crossings) {
        if (way != c.way || std::fabs(y - c.stretchY) > 30) continue;
        EXPECT_NEAR(y, row, 0.6);
        ++onTheTurf;
      }
      EXPECT_GE(onTheTurf, LAPS);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, EveryLane,
                         ::testing::Combine(::testing::ValuesIn(TRACK_FILES), ::testing::Range(0, 4)),
                         [](const auto& info) {
                           std::string name = std::string(std::get<0>(info.param)).substr(0, 5) + "_";
                           for (const char* c = LANES[std::get<1>(info.param)].name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// Cuts across the infield, from a point on the centre line to a later one,
// each leaving out a checkpoint's stretch of road.
struct Cut {
  const char* file;
  const char* name;
  double fromX, fromY, toX, toY;
};
constexpr Cut CUTS[] = {
    {"bana1.lev", "across the foot of the U", 230, 168, 90, 168},
    {"bana1.lev", "past the lake to the U", 296, 60, 200, 140},
    {"bana1.lev", "across the bottom left corner", 110, 140, 30, 120},
    {"bana2.lev", "across the top of the V", 203, 56, 141, 56},
    {"bana2.lev", "from the V to the left side", 149, 70, 52, 100},
    {"bana2.lev", "across the top right corner", 300, 120, 200, 62},
    {"bana3.lev", "from the top straight to the finish", 230, 40, 120, 168},
    {"bana3.lev", "down across the S to the finish", 120, 90, 120, 168},
    {"bana3.lev", "down from the top straight into the S", 130, 40, 130, 129},
};

class EveryCut : public LaneLapsTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(EveryCut, GainsNoLap) {
  const Cut& cut = GetParam();
  const datagen::TrackSource source = SourceOf(cut.file);
  const datagen::CentreLine centre(source.corners);
  LoadTrack(TrackFile(cut.file));
  const LaneRun run =
      DriveLane(CutAcross(OffsetLane(centre, 0), cut.fromX, cut.fromY, cut.toX, cut.toY), centre, LAPS + 1);
  std::printf("%s, %s: %zu times round in %d frames, lap count %d\n", cut.file, cut.name, run.rounds.size(),
              run.frames, run.lapCount);
  ASSERT_EQ(run.rounds.size(), static_cast<size_t>(LAPS + 1)) << "the car did not get round";
  EXPECT_EQ(run.lapCount, 0) << "only the first crossing, which starts lap 1, counts";
}

INSTANTIATE_TEST_SUITE_P(Tracks, EveryCut, ::testing::ValuesIn(CUTS), [](const auto& info) {
  std::string name = std::string(info.param.file).substr(0, 5) + "_";
  for (const char* c = info.param.name; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

// Both cars' state after every frame of an autopilot race.
std::vector<double> RaceFrames() {
  std::vector<double> frames;
  RunRace(
      2, LAPS, 70 * 120,
      [](race::RaceState& race, int k, int frame) {
        if (frame == 0 && k == 1) race::PrepareAutopilot(race);
        return race::DecideInput(race, k);
      },
      [&](const race::RaceState& race, int, uint32_t) {
        bool done = true;
        for (int k = 1; k <= 2; ++k) {
          const race::Car& c = race.cars[k];
          frames.insert(frames.end(),
                        {c.x, c.y, c.speed, c.heading, c.facing, static_cast<double>(c.lapCount),
                         c.lineArmed ? 1.0 : 0.0, c.lastLapTime, c.finished ? 1.0 : 0.0});
          for (int i = 1; i <= race::MAX_CHECKPOINTS; ++i) frames.push_back(c.checkpointPassed[i] ? 1 : 0);
          done = done && c.finished && c.speed < 0.01;
        }
        return !done;
      });
  return frames;
}

class RaceOnTheRoad : public LaneLapsTest, public ::testing::WithParamInterface<const char*> {};

// The same race with the lines cut back to where they cross the road: the
// autopilot keeps to the road and drives it the same way, frame for frame.
TEST_P(RaceOnTheRoad, GoesAsWithTheLinesOnTheRoadAlone) {
  const std::vector<uint8_t> file = TrackFile(GetParam());
  LoadTrack(file);
  const std::vector<double> now = RaceFrames();
  std::vector<uint8_t> roadOnly = file;
  GameFile track{GetParam(), file};
  for (int i = 0; i <= track.CheckpointCount(); ++i) {
    const Line road = RoadPart(track, track.LineAt(i));
    PutWord(roadOnly, 18 + 6 * i, static_cast<uint16_t>(road.top));
    PutWord(roadOnly, 20 + 6 * i, static_cast<uint16_t>(road.bottom));
  }
  ASSERT_NE(roadOnly, file);
  LoadTrack(roadOnly);
  const std::vector<double> before = RaceFrames();
  ASSERT_GT(now.size(), 1000u);
  ASSERT_EQ(now.size(), before.size()) << "the race took another number of frames";
  for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], before[i]) << "frame " << i / 26;
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceOnTheRoad, ::testing::ValuesIn(TRACK_FILES),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

}  // namespace
}  // namespace zelk::testing
