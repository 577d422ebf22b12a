#include "race/race_state.h"

#include <algorithm>
#include <cstring>

#include "core/checksums.h"
#include "core/settings.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "race/drivers.h"
#include "race/race_loop.h"
#include "race/race_fields.h"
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
    if constexpr (std::is_floating_point_v<T>) {
      static_assert(sizeof(T) <= sizeof v);
      std::memcpy(&v, &value, sizeof value);
    } else if constexpr (std::is_same_v<T, bool>) {
      v = value ? 1 : 0;
    } else {
      v = static_cast<uint64_t>(value);
    }
    for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Put(const std::vector<PixelByte>& pixels) {
    Put(static_cast<uint32_t>(pixels.size()));
    for (const PixelByte& p : pixels) {
      const auto& [offset, value] = p;
      Put(offset);
      Put(value);
    }
  }
  const std::vector<uint8_t>& Get() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Takes each field as the list says the frames use it.
struct HashVisitor {
  Bytes& out;
  template <typename T>
  void operator()(const char* name, const T& field, FieldUse use) {
    (void)name;
    if (use == FieldUse::Read) out.Put(field);
    if (use == FieldUse::NotYet) out.Put(T{});
  }
};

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

uint64_t HashRace(const RaceState& s) {
  Bytes out;
  HashVisitor hash{out};
  VisitRace(s, hash);
  return core::Hash64(out.Get().data(), out.Get().size());
}

}  // namespace zelk::race
