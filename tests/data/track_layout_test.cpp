// Each track is one closed circuit the cars can lap: the start positions on
// the road facing open road, lines that cross their stretch of road and the
// ground beside it and keep nearer it than any other stretch, lines that cut
// the lap into pieces in a ring, and a way round that stays on a road wide
// enough for a car.
#include <algorithm>
#include <map>
#include <set>

#include "data_files.h"

namespace zelk::testing {
namespace {

// A car at angle 0 covers these pixels (13 x 6 around its position).
bool FootprintOnRoad(const GameFile& t, int x, int y) {
  for (int py = y - 2; py <= y + 3; ++py) {
    for (int px = x - 4; px <= x + 8; ++px) {
      if (!t.Road(px, py)) return false;
    }
  }
  return true;
}

class TrackLayout : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    track = GameFile::Load(GetParam());
    ASSERT_EQ(track.bytes.size(), static_cast<size_t>(TRACK_SIZE));
  }
  // Expects the lines to cut `ground` into pieces that join them in a ring.
  void ExpectRing(const std::vector<uint8_t>& ground) const;
  GameFile track;
};

TEST_P(TrackLayout, StartLightCornerAndStripAreScenery) {
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_FALSE(track.Road(x, y)) << "road at " << x << "," << y;
  }
  for (int y = 192; y < H; ++y) {
    for (int x = 0; x < W; ++x) ASSERT_FALSE(track.Road(x, y)) << "road at " << x << "," << y;
  }
}

TEST_P(TrackLayout, CarsStartSideBySideBehindTheFinishFacingOpenRoad) {
  const Line finish = track.LineAt(0);
  const int x1 = track.StartX(1), y1 = track.StartY(1), x2 = track.StartX(2), y2 = track.StartY(2);
  EXPECT_EQ(x1, x2) << "side by side";
  EXPECT_GE(std::abs(y1 - y2), 7) << "the cars must not overlap (each is 6 rows high)";
  for (int car = 1; car <= 2; ++car) {
    const int x = track.StartX(car), y = track.StartY(car);
    EXPECT_TRUE(FootprintOnRoad(track, x, y)) << "car " << car;
    // Open road ahead, up to and over the finish line.
    for (int px = x; px <= finish.x + 30; ++px) {
      for (int py = y - 2; py <= y + 3; ++py)
        ASSERT_TRUE(track.Road(px, py)) << "car " << car << " at " << px << "," << py;
    }
    EXPECT_FALSE(OnLine(finish, x, y)) << "car " << car << " starts behind the line, not on it";
    EXPECT_GT(finish.x - x, 4) << "car " << car;
    EXPECT_LT(finish.x - x, 40) << "car " << car << " starts close to the line";
    EXPECT_GE(y, finish.top) << "car " << car;
    EXPECT_LE(y, finish.bottom) << "car " << car;
  }
}

// Each line crosses its stretch of road from verge to verge and runs on over
// the ground either side (a few rows at least, or to the edge of the
// picture), so that a car on the kerbs or the grass passes it too. The road
// within its reach is that one stretch.
TEST_P(TrackLayout, EachLineCrossesItsRoadAndTheGroundBeside) {
  for (const Line& line : track.Lines()) {
    SCOPED_TRACE(Describe(line));
    const Line road = RoadPart(track, line);
    ASSERT_LE(road.top, road.bottom) << "no road on the line";
    EXPECT_GE(road.bottom - road.top + 1, 22);
    for (int y = road.top; y <= road.bottom; ++y) EXPECT_TRUE(track.Road(line.x, y)) << y;
    EXPECT_TRUE(line.top == 0 || road.top - line.top >= GROUND_BESIDE) << "too little ground above";
    EXPECT_TRUE(line.bottom == H - 1 || line.bottom - road.bottom >= GROUND_BESIDE)
        << "too little ground below";
    std::vector<uint8_t> reach(W * H, 0);
    for (int y = line.top; y <= line.bottom; ++y) {
      for (int x = line.x - LINE_REACH; x <= line.x + LINE_REACH; ++x) reach[y * W + x] = track.Road(x, y);
    }
    std::vector<int> label;
    EXPECT_EQ(LabelRegions(reach, label), 1);
  }
}

// No line lies where a cut across the infield would take it: no pixel
// within a line's reach is nearer another stretch of road (road farther
// than OWN_STRETCH along the road from where the line crosses it) than the
// line's own. Only the turf shared by two stretches (rough ground with the
// line's own road on one side of its column and another stretch's on the
// other, 16 rows apart at most) may be taken up to the other road's verge:
// met before the lap's checkpoints, or again, a line counts for nothing, and
// no car gains by crossing the turf.
TEST_P(TrackLayout, EveryLineKeepsNearerItsOwnRoadThanAnyOther) {
  constexpr int SHARED_TURF_ROWS = 16;
  constexpr float OWN_STRETCH = 60;
  for (const Line& line : track.Lines()) {
    SCOPED_TRACE(Describe(line));
    const Line road = RoadPart(track, line);
    std::vector<int> crossing;
    for (int y = road.top; y <= road.bottom; ++y) crossing.push_back(y * W + line.x);
    const std::vector<float> along = AlongRoad(track, crossing);
    std::vector<uint8_t> own(W * H, 0), other(W * H, 0);
    for (int p = 0; p < W * H; ++p) {
      own[p] = track.Road(p % W, p / W) && along[p] <= OWN_STRETCH;
      other[p] = track.Road(p % W, p / W) && along[p] > OWN_STRETCH;
    }
    const NearestPixel nearestOwn(own), nearestOther(other);
    const auto sharedTurf = [&](int x, int y) {
      if (track.Road(x, y)) return false;
      int above = y, below = y;
      while (above >= 0 && !track.Road(x, above)) --above;
      while (below < H && !track.Road(x, below)) ++below;
      if (above < 0 || below >= H || below - above - 1 > SHARED_TURF_ROWS) return false;
      return own[above * W + x] != own[below * W + x] && (other[above * W + x] || other[below * W + x]);
    };
    // The least lead of the own stretch over another, and where.
    double least = W;
    int leastX = 0, leastY = 0;
    for (int y = line.top; y <= line.bottom; ++y) {
      for (int x = std::max(0, line.x - LINE_REACH); x <= std::min(W - 1, line.x + LINE_REACH); ++x) {
        if (sharedTurf(x, y)) continue;
        const double lead = nearestOther.Distance(x, y) - nearestOwn.Distance(x, y);
        if (lead < least) {
          least = lead;
          leastX = x;
          leastY = y;
        }
      }
    }
    EXPECT_GE(least, 0.0) << "another stretch of road is nearer at " << leastX << "," << leastY;
  }
}

// Where two lines cross stretches of road side by side, every row of the
// ground between the two roads is on one of them, so a car anywhere across
// that ground passes a line.
TEST_P(TrackLayout, GroundBetweenTwoStretchesHasNoGapBetweenTheirLines) {
  constexpr int SHARED_AT_MOST = 2 * 16;
  const std::vector<Line> lines = track.Lines();
  const auto onAny = [&](int x, int y) {
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return OnLine(l, x, y); });
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(Describe(line));
    const Line road = RoadPart(track, line);
    const int middle = (road.top + road.bottom) / 2;
    for (int x = line.x - LINE_REACH + 1; x <= line.x + LINE_REACH - 1; ++x) {
      if (!track.Road(x, middle)) continue;
      for (const int step : {-1, 1}) {
        int y = middle;
        while (y + step >= 0 && y + step < H && track.Road(x, y + step)) y += step;
        const int first = y + step;
        int last = first;
        while (last >= 0 && last < H && !track.Road(x, last)) last += step;
        const int rows = std::abs(last - first);
        // Only where the road on the far side is another line's.
        if (last >= 0 && last < H && rows <= SHARED_AT_MOST && onAny(x, last) && !OnLine(line, x, last)) {
          for (int r = first; r != last; r += step) EXPECT_TRUE(onAny(x, r)) << x << "," << r;
        }
      }
    }
  }
}

// Cutting the road at every line leaves pieces of road that join the lines
// in a ring: every line touches two pieces and every piece two lines. So a
// lap passes every checkpoint and there is no way round any of them. The
// same holds for the road with the ground a few pixels beside it, where a
// car runs wide onto the kerbs and the grass. (A line is taken where it
// cuts its own stretch and the ground beside it: one that reaches across
// shared turf to another stretch's verge touches that stretch's ground
// too, and counts there for nothing.)
TEST_P(TrackLayout, LinesCutTheLapIntoARing) {
  for (const int beside : {0, GROUND_BESIDE}) {
    SCOPED_TRACE("the road and " + std::to_string(beside) + " px beside it");
    ExpectRing(NearRoad(track, beside));
  }
}

void TrackLayout::ExpectRing(const std::vector<uint8_t>& ground) const {
  const std::vector<Line> lines = track.Lines();
  std::vector<uint8_t> open(W * H, 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool onAny = false;
      for (const Line& line : lines) onAny = onAny || OnLine(line, x, y);
      open[y * W + x] = ground[y * W + x] && !onAny;
    }
  }
  std::vector<int> label;
  const int regions = LabelRegions(open, label);
  // Which pieces of road (big enough to drive on) touch which line.
  std::map<int, int> size;
  for (int p = 0; p < W * H; ++p) size[label[p]] += label[p] != 0;
  std::map<int, std::set<int>> piecesOfLine, linesOfPiece;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line road = RoadPart(track, lines[i]);
    const int top = std::max(lines[i].top, road.top - GROUND_BESIDE);
    const int bottom = std::min(lines[i].bottom, road.bottom + GROUND_BESIDE);
    for (int y = top; y <= bottom; ++y) {
      for (int x : {lines[i].x - 5, lines[i].x + 5}) {
        const int piece = label[y * W + x];
        if (piece != 0 && size[piece] > 200) {
          piecesOfLine[static_cast<int>(i)].insert(piece);
          linesOfPiece[piece].insert(static_cast<int>(i));
        }
      }
    }
  }
  int pieces = 0;
  for (int r = 1; r <= regions; ++r) pieces += size[r] > 200;
  EXPECT_EQ(pieces, static_cast<int>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(piecesOfLine[static_cast<int>(i)].size(), 2u) << "line " << i;
  for (const auto& [piece, touching] : linesOfPiece) EXPECT_EQ(touching.size(), 2u) << "piece " << piece;
  // The cars wait in the piece between the last checkpoint and the finish.
  const int start = label[track.StartY(1) * W + track.StartX(1)];
  EXPECT_EQ(start, label[track.StartY(2) * W + track.StartX(2)]);
  EXPECT_EQ(linesOfPiece[start].count(0), 1u) << "the start lies next to the finish line";
}

// From each start through every checkpoint and over the finish line, on
// road at least 21 pixels wide all the way (every point of the way has road
// 10 pixels all round it), which also keeps a whole car on the road.
TEST_P(TrackLayout, WayRoundFromEachStartStaysOnWideRoad) {
  const std::vector<uint8_t> wide = RoadWithMargin(track, 10);
  const std::vector<Line> lines = track.Lines();
  const auto area = [&](const Line& line) {
    std::vector<uint8_t> on(W * H, 0);
    for (int y = line.top; y <= line.bottom; ++y) {
      for (int x = std::max(0, line.x - 4); x <= std::min(W - 1, line.x + 4); ++x)
        on[y * W + x] = wide[y * W + x];
    }
    return on;
  };
  const auto pixels = [](const std::vector<uint8_t>& on) {
    std::vector<int> list;
    for (int p = 0; p < W * H; ++p) {
      if (on[p]) list.push_back(p);
    }
    return list;
  };
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE("car " + std::to_string(car));
    // The start itself has a margin of 3 (a car's half height and more).
    const std::vector<uint8_t> near = RoadWithMargin(track, 3);
    const int start = track.StartY(car) * W + track.StartX(car);
    ASSERT_TRUE(near[start]);
    // Onto the finish line first, then every checkpoint in turn, then the line again.
    std::vector<int> from = {start};
    std::vector<uint8_t> both = near;
    for (int p = 0; p < W * H; ++p) both[p] = both[p] || wide[p];
    const std::vector<uint8_t> finish = area(lines[0]);
    ASSERT_TRUE(Reaches(both, from, finish)) << "to the finish line";
    from = pixels(finish);
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::vector<uint8_t> checkpoint = area(lines[i]);
      ASSERT_TRUE(Reaches(wide, from, checkpoint)) << "to checkpoint " << i;
      from = pixels(checkpoint);
    }
    EXPECT_TRUE(Reaches(wide, from, finish)) << "back over the finish line";
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackLayout, ::testing::ValuesIn(TRACK_FILES),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, 5);
                         });

}  // namespace
}  // namespace zelk::testing
