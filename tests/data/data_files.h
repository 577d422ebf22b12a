// The generated data files as the game reads them, with what the checks
// need: pixels, palette, track data, road tests, brightness and searches
// over the road.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/screen.h"
#include "headless_fixture.h"

namespace zelk::testing {

constexpr int PICTURE_SIZE = gfx::PICTURE_SIZE;
constexpr int TRACK_SIZE = gfx::TRACK_FILE_SIZE;
constexpr int W = gfx::SCREEN_WIDTH;
constexpr int H = gfx::SCREEN_HEIGHT;

inline const char* const TRACK_FILES[] = {"bana1.lev", "bana2.lev", "bana3.lev"};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Line {
  int x = 0, top = 0, bottom = 0;
};

// A car's position counts as on a line on these pixels; between whole
// pixels also a little way into the columns x - 5 and x + 5.
constexpr int LINE_REACH = 5;
inline bool OnLine(const Line& line, int x, int y) {
  return std::abs(x - line.x) < LINE_REACH && y >= line.top && y <= line.bottom;
}
// Every line runs at least this many rows over the ground beside its road
// (or to the edge of the picture).
constexpr int GROUND_BESIDE = 5;

inline std::string Describe(const Line& line) {
  return "line at x " + std::to_string(line.x) + ", rows " + std::to_string(line.top) + ".." +
         std::to_string(line.bottom);
}

inline bool IsRoadIndex(int index) { return !gfx::IsRoughGround(static_cast<uint8_t>(index)); }

struct GameFile {
  std::string name;
  std::vector<uint8_t> bytes;

  // From the folder the build wrote the data files to.
  static GameFile Load(const std::string& name) { return GameFile{name, ReadBytes(GameDataDir() / name)}; }
  uint8_t At(int x, int y) const { return bytes[y * W + x]; }
  bool Road(int x, int y) const { return IsRoadIndex(At(x, y)); }
  std::array<int, 3> Rgb(int index) const {
    const uint8_t* p = &bytes[64000 + 3 * index];
    return {p[0], p[1], p[2]};
  }
  // 0..1, weighed as the eye sees red, green and blue.
  double Luminance(int index) const {
    const auto c = Rgb(index);
    return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 63.0;
  }
  // The track data behind the picture, little-endian words.
  int Word(int offset) const { return bytes[64768 + offset] | (bytes[64768 + offset + 1] << 8); }
  int StartX(int car) const { return Word(car == 1 ? 0 : 4); }
  int StartY(int car) const { return Word(car == 1 ? 2 : 6); }
  int CheckpointCount() const { return static_cast<int16_t>(Word(8)); }
  // Line 0 is the finish line, 1..4 the checkpoints.
  Line LineAt(int i) const { return {Word(16 + 6 * i), Word(18 + 6 * i), Word(20 + 6 * i)}; }
  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    for (int i = 0; i <= CheckpointCount(); ++i) lines.push_back(LineAt(i));
    return lines;
  }
};

// The pixels with room to spare: every pixel within `margin` of them is
// road (and on the screen).
inline std::vector<uint8_t> RoadWithMargin(const GameFile& track, double margin) {
  const int r = static_cast<int>(std::ceil(margin));
  std::vector<std::pair<int, int>> disc;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy <= margin * margin) disc.emplace_back(dx, dy);
    }
  }
  std::vector<uint8_t> ok(W * H, 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool all = true;
      for (const auto& [dx, dy] : disc) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || px >= W || py < 0 || py >= H || !track.Road(px, py)) {
          all = false;
          break;
        }
      }
      ok[y * W + x] = all;
    }
  }
  return ok;
}

// Where the line crosses the road: its column's rows from the first road
// pixel to the last (top > bottom when there is none).
inline Line RoadPart(const GameFile& track, const Line& line) {
  Line road{line.x, H, -1};
  for (int y = line.top; y <= std::min(line.bottom, H - 1); ++y) {
    if (!track.Road(line.x, y)) continue;
    road.top = std::min(road.top, y);
    road.bottom = y;
  }
  return road;
}

// The road and the pixels within `beside` of it.
inline std::vector<uint8_t> NearRoad(const GameFile& track, double beside) {
  const int r = static_cast<int>(std::floor(beside));
  std::vector<uint8_t> near(W * H, 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (!track.Road(x, y)) continue;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          const int px = x + dx, py = y + dy;
          if (dx * dx + dy * dy <= beside * beside && px >= 0 && px < W && py >= 0 && py < H)
            near[py * W + px] = 1;
        }
      }
    }
  }
  return near;
}

// How far each road pixel lies from the pixels `from` along the road
// (8-connected steps of 1 and 1.41); a huge value off the road and where the
// road does not lead.
inline std::vector<float> AlongRoad(const GameFile& track, const std::vector<int>& from) {
  constexpr float FAR = 1e9f;
  std::vector<float> along(W * H, FAR);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  for (int p : from) {
    if (!track.Road(p % W, p / W)) continue;
    along[p] = 0;
    open.push({0.0f, p});
  }
  while (!open.empty()) {
    const auto [d, p] = open.top();
    open.pop();
    if (d > along[p]) continue;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = p % W + dx, y = p / W + dy;
        if ((dx == 0 && dy == 0) || x < 0 || x >= W || y < 0 || y >= H || !track.Road(x, y)) continue;
        const float nd = d + (dx != 0 && dy != 0 ? 1.41421356f : 1.0f);
        if (nd < along[y * W + x]) {
          along[y * W + x] = nd;
          open.push({nd, y * W + x});
        }
      }
    }
  }
  return along;
}

// The distance from any pixel to the nearest of a set of pixels.
class NearestPixel {
 public:
  explicit NearestPixel(const std::vector<uint8_t>& set) : rows_(H) {
    for (int p = 0; p < W * H; ++p) {
      if (set[p]) rows_[p / W].push_back(p % W);  // each row in increasing x
    }
  }
  double Distance(int x, int y) const {
    double best = 1e9;
    for (int dy = 0; dy < H && dy < best; ++dy) {
      for (const int row : {y - dy, y + dy}) {
        if (row < 0 || row >= H || rows_[row].empty()) continue;
        const std::vector<int>& xs = rows_[row];
        const auto at = std::lower_bound(xs.begin(), xs.end(), x);
        for (auto it : {at, at == xs.begin() ? at : at - 1}) {
          if (it == xs.end()) continue;
          best = std::min(best, std::hypot(static_cast<double>(*it - x), static_cast<double>(dy)));
        }
      }
    }
    return best;
  }

 private:
  std::vector<std::vector<int>> rows_;
};

// Labels the 4-connected regions of the pixels where `open` is set; 0 for
// closed pixels, else 1, 2, ... Returns the number of regions.
inline int LabelRegions(const std::vector<uint8_t>& open, std::vector<int>& label) {
  label.assign(W * H, 0);
  int regions = 0;
  for (int start = 0; start < W * H; ++start) {
    if (!open[start] || label[start]) continue;
    label[start] = ++regions;
    std::deque<int> queue{start};
    while (!queue.empty()) {
      const int p = queue.front();
      queue.pop_front();
      const int x = p % W, y = p / W;
      const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] >= W || n[1] < 0 || n[1] >= H) continue;
        const int q = n[1] * W + n[0];
        if (open[q] && !label[q]) {
          label[q] = regions;
          queue.push_back(q);
        }
      }
    }
  }
  return regions;
}

// Whether some pixel of `to` can be reached from some pixel of `from` over
// the open pixels (8-connected, as a car moves).
inline bool Reaches(const std::vector<uint8_t>& open, const std::vector<int>& from,
                    const std::vector<uint8_t>& to) {
  std::vector<uint8_t> seen(W * H, 0);
  std::deque<int> queue;
  for (int p : from) {
    if (open[p] && !seen[p]) {
      seen[p] = 1;
      queue.push_back(p);
    }
  }
  while (!queue.empty()) {
    const int p = queue.front();
    queue.pop_front();
    if (to[p]) return true;
    const int x = p % W, y = p / W;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || nx >= W || ny < 0 || ny >= H) continue;
        const int q = ny * W + nx;
        if (open[q] && !seen[q]) {
          seen[q] = 1;
          queue.push_back(q);
        }
      }
    }
  }
  return false;
}

}  // namespace zelk::testing
