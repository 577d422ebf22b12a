#include "race/race_state.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/checksums.h"
#include "core/settings.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "race/drivers.h"
#include "race/race_loop.h"
#include "race/race_phases.h"

namespace zelk::race {
namespace {

constexpr int PICTURE_BYTES = platform::SCREEN_BYTES;
// Equal runs of this many bytes are passed over with one comparison.
constexpr int BLOCK = 64;

// The track picture as it was loaded.
std::vector<uint8_t> loadedPicture;

// Every byte of `now` that differs from `base`, in the order of offsets.
void Differences(const uint8_t* now, const uint8_t* base, std::vector<PixelByte>& out) {
  out.clear();
  for (int at = 0; at < PICTURE_BYTES; at += BLOCK) {
    const int n = std::min(BLOCK, PICTURE_BYTES - at);
    if (std::memcmp(now + at, base + at, static_cast<size_t>(n)) == 0) continue;
    for (int i = at; i < at + n; ++i) {
      if (now[i] != base[i]) out.push_back({static_cast<uint16_t>(i), now[i]});
    }
  }
}

void Apply(uint8_t* picture, const std::vector<PixelByte>& bytes) {
  for (const PixelByte& b : bytes) {
    if (b.offset < PICTURE_BYTES) picture[b.offset] = b.value;
  }
}

// The state's fields one after another, little-endian, for the checksum.
class Bytes {
 public:
  template <typename T>
  void Put(T value) {
    uint64_t v = 0;
    if constexpr (std::is_same_v<T, double>) {
      std::memcpy(&v, &value, sizeof v);
    } else if constexpr (std::is_same_v<T, bool>) {
      v = value ? 1 : 0;
    } else {
      v = static_cast<uint64_t>(value);
    }
    for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Put(const TrackLine& line) {
    Put(line.x);
    Put(line.top);
    Put(line.bottom);
  }
  void Put(const std::vector<PixelByte>& pixels) {
    Put(static_cast<uint32_t>(pixels.size()));
    for (const PixelByte& p : pixels) {
      Put(p.offset);
      Put(p.value);
    }
  }
  const std::vector<uint8_t>& Get() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

void PutCar(Bytes& out, const Car& c, int checkpoints) {
  for (double v : {c.x, c.y, c.speed, c.heading, c.facing, c.bestLapTime, c.worstLapTime, c.lastLapTime,
                   c.lapStartTime}) {
    out.Put(v);
  }
  out.Put(c.facingIndex);
  out.Put(c.lapCount);
  out.Put(c.finished ? c.finishTime : 0u);
  out.Put(c.finished);
  out.Put(c.lineArmed);
  for (int i = 1; i <= checkpoints; ++i) out.Put(c.checkpointPassed[i]);
}

}  // namespace

void KeepTrackPicture() {
  loadedPicture.assign(gfx::BackgroundBuffer, gfx::BackgroundBuffer + PICTURE_BYTES);
}

RaceState CaptureRace() {
  const core::GameSettings& settings = core::gameSettings;
  RaceState s;
  s.players = settings.players;
  s.laps = settings.laps;
  s.lakrisOn = settings.lakrisOn;
  s.rival = settings.rival;
  s.twoCars = TwoCarsRace();
  s.track = trackData;
  s.clockStart = raceClockStart;
  s.frame = raceFrame;
  for (int k = 1; k <= 2; ++k) {
    s.cars[k] = cars[k];
    s.lapTimes[k] = lapTimes[k];
    s.noseColour[k] = gfx::noseColour[k];
    s.dirtyRects[k] = gfx::dirtyRects[k];
  }
  s.winner = winner;
  s.raceOver = raceOver;
  s.lightCounter = lightCounter;
  s.drivers = computerDrivers;
  if (loadedPicture.size() == PICTURE_BYTES)
    Differences(gfx::BackgroundBuffer, loadedPicture.data(), s.marks);
  Differences(gfx::Screen(), gfx::BackgroundBuffer, s.screen);
  return s;
}

void RestoreRace(const RaceState& s) {
  trackData = s.track;
  raceClockStart = s.clockStart;
  raceFrame = s.frame;
  raceClock = RaceClockAt(raceClockStart, raceFrame);
  for (int k = 1; k <= 2; ++k) {
    cars[k] = s.cars[k];
    lapTimes[k] = s.lapTimes[k];
    gfx::noseColour[k] = s.noseColour[k];
    gfx::dirtyRects[k] = s.dirtyRects[k];
  }
  winner = s.winner;
  raceOver = s.raceOver;
  lightCounter = s.lightCounter;
  computerDrivers = s.drivers;
  if (loadedPicture.size() == PICTURE_BYTES) {
    std::memcpy(gfx::BackgroundBuffer, loadedPicture.data(), PICTURE_BYTES);
    Apply(gfx::BackgroundBuffer, s.marks);
  }
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, PICTURE_BYTES);
  Apply(gfx::Screen(), s.screen);
}

void AdvanceRace(const CarInput inputs[3]) {
  RacingFrameBeforeRetrace(inputs);
  RacingFrameAfterRetrace();
}

// HashRace below is the one list of a state's fields as the checksum takes
// them, byte for byte what the replays on the players' disks carry. A field
// added to the state, a car, the track data or the lap times changes one of
// these sizes: hash it there (or say there why nothing reads it), then set
// the size anew. (The sizes are the same on every machine the game builds
// for: the fields are fixed-width and doubles align to 8 everywhere.)
static_assert(sizeof(Car) == 96, "a field of Car: add it to PutCar");
static_assert(sizeof(TrackData) == 46, "a field of TrackData: add it to HashRace");
static_assert(sizeof(LapTimes) == 80, "a field of LapTimes: add it to HashRace");
static_assert(sizeof(RaceClockStart) == 16, "a field of RaceClockStart: add it to HashRace");
static_assert(sizeof(gfx::DirtyRect) == 6, "a field of DirtyRect: add it to HashRace");
static_assert(offsetof(RaceState, marks) == 640 + sizeof(ComputerDrivers), "a field of RaceState: add it to HashRace");

uint64_t HashRace(const RaceState& s) {
  Bytes out;
  out.Put(s.players);
  out.Put(s.laps);
  out.Put(s.lakrisOn);
  out.Put(s.twoCars);
  const TrackData& t = s.track;
  for (uint16_t v : {t.car1StartX, t.car1StartY, t.car2StartX, t.car2StartY}) out.Put(v);
  out.Put(t.checkpointCount);
  out.Put(t.finishLine);
  const int checkpoints = std::clamp<int>(t.checkpointCount, 0, MAX_CHECKPOINTS);
  for (int i = 1; i <= checkpoints; ++i) out.Put(t.checkpoints[i]);
  out.Put(s.clockStart.retrace);
  out.Put(s.clockStart.firstTick);
  out.Put(s.clockStart.tickPeriod);
  out.Put(s.frame);
  // A race without car 2 neither reads nor changes it, its nose colour or
  // its rectangle.
  const int racing = s.twoCars ? 2 : 1;
  for (int k = 1; k <= racing; ++k) {
    PutCar(out, s.cars[k], checkpoints);
    const LapTimes& laps = s.lapTimes[k];
    out.Put(laps.count);
    for (int i = 0; i < laps.count && i < MAX_TIMED_LAPS; ++i) out.Put(laps.ticks[i]);
    out.Put(s.noseColour[k]);
    out.Put(s.dirtyRects[k].startOffset);
    out.Put(s.dirtyRects[k].width);
    out.Put(s.dirtyRects[k].rows);
  }
  out.Put(s.winner);
  out.Put(s.raceOver);
  out.Put(s.lightCounter);
  out.Put(s.marks);
  out.Put(s.screen);
  return core::Hash64(out.Get().data(), out.Get().size());
}

}  // namespace zelk::race
