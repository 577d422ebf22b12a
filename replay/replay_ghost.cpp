#include "replay/replay_ghost.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/pictures.h"
#include "core/settings.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "platform/files/files.h"
#include "race/drivers.h"
#include "race/race_clock.h"
#include "race/race_display.h"
#include "race/race_loop.h"
#include "replay/replay_player.h"
#include "replay/replay_store.h"
#include "replay/world_records.h"

namespace zelk::replay {
namespace {

// A race the ghost joins: one player, no rival, the ghost switched on.
bool RaceTakesAGhost(const race::RaceState& race) {
  const core::GameSettings& s = core::gameSettings;
  return s.ghostOn && s.players == 1 && !race::TwoCarsRace() && !race.whoDrives.demo && !Watching();
}

// Replays that, driving a ghost in this run, stopped matching their race,
// ran past its end or finished in another time than they claim: they do not
// play as they say, and are not taken again.
std::set<std::string>& NotPlaying() {
  static std::set<std::string> paths;
  return paths;
}

}  // namespace

std::string BestGhostReplay(Replay* best) {
  const core::GameSettings& s = core::gameSettings;
  const uint32_t crc = core::LoadedTrackCrc();
  std::string bestPath;
  uint32_t bestTime = 0;
  for (const std::string& path : ListReplays()) {
    if (NotPlaying().count(path) != 0) continue;
    std::vector<uint8_t> bytes;
    if (platform::ReadFileBytes(path, MAX_REPLAY_BYTES, bytes) != 0) continue;
    Decoded d = DecodeReplay(bytes.data(), bytes.size());
    const Replay& rp = d.replay;
    if (d.problem != ReplayProblem::None || rp.trackFile != s.trackFileName || rp.trackCrc != crc ||
        rp.trackSize != gfx::TRACK_FILE_SIZE || rp.laps != s.laps || rp.CarTwoRaces() ||
        !rp.cars[1].finished || rp.cars[1].finishTime > race::RaceClockAt(rp.clock, rp.Frames())) {
      // Of another race, or a time its frames never reached.
      continue;
    }
    // The newest come first: of equal times the newest drives.
    if (bestPath.empty() || rp.cars[1].finishTime < bestTime) {
      bestPath = path;
      bestTime = rp.cars[1].finishTime;
      if (best) *best = std::move(d.replay);
    }
  }
  return bestPath;
}

void GhostCar::RaceStarts(race::RaceState& race) {
  active_ = false;
  drawn_ = false;
  carDrawn_ = false;
  path_.clear();
  if (!RaceTakesAGhost(race)) return;
  path_ = core::gameSettings.worldGhost && WorldRecordsOn() ? WorldGhostReplay(&replay_) : BestGhostReplay(&replay_);
  if (path_.empty()) return;
  // The ghost's race stands at "GO!" as this one does, but with its clock.
  ghost_ = race::CaptureRace(race);
  ghost_.clockStart = replay_.clock;
  ghost_.lakrisOn = replay_.lakrisOn;
  nextCheck_ = 0;
  active_ = true;
}

void GhostCar::FrameDrawn(const race::RaceState& race, uint32_t frame) {
  (void)race;
  drawn_ = false;
  carDrawn_ = false;
  if (!active_) return;
  if (OnTrack()) {
    const race::Car& car = ghost_.cars[1];
    // The checkerboard changes fields every frame.
    gfx::DrawGhostCar(static_cast<int16_t>(std::nearbyint(car.x)), static_cast<int16_t>(std::nearbyint(car.y)),
                      car.facingIndex, static_cast<int>(frame & 1), patch_);
    carDrawn_ = true;
  }
  // The time to beat, drawn as the strip draws its own (a glyph's shadow
  // reaches a pixel left of its cell).
  uint8_t* strip = gfx::Screen() + race::DISPLAY_Y * gfx::SCREEN_WIDTH;
  underTime_.assign(strip, strip + race::DISPLAY_ROWS * gfx::SCREEN_WIDTH);
  text::DrawText(GHOST_TIME_X, race::DISPLAY_Y, race::DISPLAY_LABEL_COLOUR, "GHOST");
  text::DrawHundredths(GHOST_TIME_VALUE_X, race::DISPLAY_Y, race::DISPLAY_VALUE_COLOUR, replay_.cars[1].finishTime);
  drawn_ = true;
}

void GhostCar::EraseFrame() {
  if (drawn_) std::copy(underTime_.begin(), underTime_.end(), gfx::Screen() + race::DISPLAY_Y * gfx::SCREEN_WIDTH);
  if (carDrawn_) gfx::EraseGhostCar(patch_);
  drawn_ = false;
  carDrawn_ = false;
}

void GhostCar::FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) {
  (void)frame;
  (void)inputs;
  if (active_ && ghost_.frame < replay_.Frames()) RunGhostFrame(race);
}

// One frame of the ghost's race in its own state, in the pictures the live
// race draws in; the live race is put back as it was.
void GhostCar::RunGhostFrame(race::RaceState& race) {
  const race::RaceState live = race::CaptureRace(race);
  race::RestoreRace(race, ghost_);
  const uint32_t f = ghost_.frame;
  const race::CarInput controls[3] = {{}, replay_.controls[1][f], {}};
  race::AdvanceRace(race, controls);
  ghost_ = race::CaptureRace(race);
  race::RestoreRace(race, live);
  while (nextCheck_ < replay_.checks.size() && replay_.checks[nextCheck_].frame < ghost_.frame) ++nextCheck_;
  const bool mismatch = nextCheck_ < replay_.checks.size() && replay_.checks[nextCheck_].frame == ghost_.frame &&
                        race::HashRace(ghost_) != replay_.checks[nextCheck_].hash;
  if (mismatch || (ghost_.raceOver && ghost_.frame < replay_.Frames())) {
    // A replay of another build, or one whose race ended before its last
    // frame: its car would not drive the record it claims.
    active_ = false;
    NotPlaying().insert(path_);
  }
  // At its last frame the ghost's car has finished in the time its replay
  // claims, or the replay is not the record it said it was.
  const race::Car& car = ghost_.cars[1];
  if (ghost_.frame == replay_.Frames() && (!car.finished || car.finishTime != replay_.cars[1].finishTime))
    NotPlaying().insert(path_);
}

void GhostCar::RaceEnds(const race::RaceState& race, uint32_t frames) {
  (void)race;
  (void)frames;
  active_ = false;
  drawn_ = false;
  carDrawn_ = false;
}

GhostCar& Ghost() {
  static GhostCar ghost;
  return ghost;
}

}  // namespace zelk::replay
