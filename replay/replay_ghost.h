// The ghost: in a one-player race without a rival, the fastest finished
// replay of the same track and laps drives a see-through car beside the
// player's from "GO!". Its race runs frame by frame in a state of its own,
// swapped in and out between the live race's frames, so it touches nothing
// of the live race: no skid marks, no lap counting, no colour under a nose.
// The time it drives to stands on the display strip's free right part from
// "GO!" on ("GHOST 30.84"), and its car leaves the track once the race it
// drives is over.
#pragma once

#include <string>
#include <vector>

#include "gfx/car_rasterizer.h"
#include "race/race_session.h"
#include "race/race_state.h"
#include "replay/replay_format.h"
#include "text/draw_text.h"

namespace zelk::replay {

class GhostCar : public race::RaceSession {
 public:
  void RaceStarts(race::RaceState& race) override;
  void FrameDrawn(const race::RaceState& race, uint32_t frame) override;
  void EraseFrame() override;
  void FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) override;
  void RaceEnds(const race::RaceState& race, uint32_t frames) override;

  // The replay driving the ghost of this race (empty path: none).
  const std::string& ReplayPath() const { return path_; }
  bool Driving() const { return active_; }
  // The ghost's race as it stands: its car 1 is drawn in the coming frame.
  const race::RaceState& GhostRace() const { return ghost_; }

 private:
  void RunGhostFrame(race::RaceState& race);
  // The ghost's race has frames left to show.
  bool OnTrack() const { return ghost_.frame < replay_.Frames(); }

  bool active_ = false;
  bool drawn_ = false;
  bool carDrawn_ = false;
  std::string path_;
  Replay replay_;
  race::RaceState ghost_;
  size_t nextCheck_ = 0;
  gfx::GhostPatch patch_;
  // The strip's bytes under the ghost's time, put back after each frame.
  std::vector<uint8_t> underTime_;
};

// Where the ghost's time stands on the display strip: the part a second
// car's lap and speed would take, free in a race that has a ghost.
constexpr int GHOST_TIME_X = 230;
constexpr int GHOST_TIME_VALUE_X = GHOST_TIME_X + 6 * text::GLYPH_ADVANCE;

// The replay a ghost would take for the race the settings describe, on the
// track now in BackgroundBuffer: its path, or empty.
std::string BestGhostReplay(Replay* replay = nullptr);

// The one ghost of the program (replays.h connects it).
GhostCar& Ghost();

}  // namespace zelk::replay
