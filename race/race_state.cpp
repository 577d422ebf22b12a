/*
 * Saves, restores, steps and hashes a race together with its pictures. A saved race holds pixels
 * only as differences: marks is BackgroundBuffer against the loaded track, and screen is the
 * screen against BackgroundBuffer. KeepTrackPicture therefore has to run while BackgroundBuffer
 * still holds the track as loaded.
 */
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

// Every byte of `now` that differs from `base`, in the order of offsets.
void Differences(const uint8_t* now, const uint8_t* base, std::vector<PixelByte>& out) {
  out.clear();
  for (int at = 0; at < PICTURE_BYTES; at += BLOCK) {
    const int n = std::min(BLOCK, PICTURE_BYTES - at);
    if (std::memcmp(now + at, base + at, static_cast<size_t>(n)) == 0) continue;
    for (int i = at; i < at + n; ++i) {
      // Offsets are kept in 16 bits, which limits a picture to 65536 bytes.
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
    requires std::is_arithmetic_v<T> || std::is_enum_v<T>
  void Put(T value) {
    uint64_t v = 0;
    if constexpr (std::is_floating_point_v<T>) {
      static_assert(sizeof(T) <= sizeof v);
      // Takes the bit pattern, so 0.0 and -0.0 give different bytes.
      std::memcpy(&v, &value, sizeof value);
    } else if constexpr (std::is_same_v<T, bool>) {
      v = value ? 1 : 0;
    } else {
      v = static_cast<uint64_t>(value);
    }
    // The low byte goes first: a 16-bit 0x1234 is stored as 0x34, 0x12.
    for (size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Put(const std::vector<PixelByte>& pixels) {
    // The count marks where a list ends, so a pixel moved from one list to the next changes the
    // bytes.
    Put(static_cast<uint32_t>(pixels.size()));
    for (const PixelByte& p : pixels) {
      // A third member in PixelByte would stop the build here instead of going unhashed.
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
    // A field of a type that Put does not take is passed over silently.
    if constexpr (requires { out.Put(field); }) {
      if (use == FieldUse::Read) out.Put(field);
      // An empty value holds the field's place, so its present content cannot change the hash.
      if (use == FieldUse::NotYet) out.Put(T{});
    }
  }
};

}  // namespace

void KeepTrackPicture(RaceState& race) {
  // Copies of the state share this one picture, which is why its bytes are const.
  race.loadedPicture =
      std::make_shared<const std::vector<uint8_t>>(gfx::BackgroundBuffer, gfx::BackgroundBuffer + PICTURE_BYTES);
}

RaceState CaptureRace(const RaceState& race) {
  RaceState saved = race;
  if (race.loadedPicture && race.loadedPicture->size() == PICTURE_BYTES)
    Differences(gfx::BackgroundBuffer, race.loadedPicture->data(), saved.marks);
  Differences(gfx::Screen(), gfx::BackgroundBuffer, saved.screen);
  return saved;
}

void RestoreRace(RaceState& race, const RaceState& saved) {
  if (saved.loadedPicture && saved.loadedPicture->size() == PICTURE_BYTES) {
    std::memcpy(gfx::BackgroundBuffer, saved.loadedPicture->data(), PICTURE_BYTES);
    Apply(gfx::BackgroundBuffer, saved.marks);
  }
  // The background has to be complete by now, since the saved screen differences were taken
  // against it.
  std::memcpy(gfx::Screen(), gfx::BackgroundBuffer, PICTURE_BYTES);
  Apply(gfx::Screen(), saved.screen);
  race = saved;
  // The bytes are in the pictures now.
  race.marks.clear();
  race.screen.clear();
}

// Both halves run without a wait between them, so the race is left between frames, with its cars
// erased and the clock moved on.
void AdvanceRace(RaceState& race, const CarInput inputs[3]) {
  RacingFrameBeforeRetrace(race, inputs);
  RacingFrameAfterRetrace(race);
}

uint64_t HashRace(const RaceState& s) {
  Bytes out;
  HashVisitor hash{out};
  VisitRace(s, hash);
  return core::Hash64(out.Get().data(), out.Get().size());
}

}  // namespace zelk::race
