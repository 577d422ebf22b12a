// The race as a value. Everything a racing frame reads and writes lives in
// the game's globals (the cars, the track data, the clock, the start light,
// the winner, the nose colours and restore rectangles, the skid marks in
// the track picture, the screen); a RaceState is all of it at the end of a
// frame. Three operations serve replays and online play alike: save the
// state, load a state, run one frame forward with given controls.
#pragma once

#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "gfx/screen.h"
#include "race/car.h"
#include "race/car_input.h"
#include "race/computer_drivers.h"
#include "race/lap_times.h"
#include "race/race_clock.h"
#include "race/track_data.h"

namespace zelk::race {

// One byte of a 320x200 picture: where it is and what it holds.
struct PixelByte {
  uint16_t offset = 0;  // y * 320 + x
  uint8_t value = 0;
  friend bool operator==(const PixelByte&, const PixelByte&) = default;
};

struct RaceState {
  // What the race was set up with.
  int16_t players = 1;
  int16_t laps = 3;
  bool lakrisOn = true;
  core::RivalLevel rival = core::RivalLevel::Off;
  bool twoCars = false;  // car 2 races: a second player or a rival drives it
  TrackData track;
  RaceClockStart clockStart;
  // What the frames change. `frame` racing frames have run; the next one
  // reads the clock RaceClockAt(clockStart, frame).
  uint32_t frame = 0;
  Car cars[3];
  // Every lap each car has timed (for the results file).
  LapTimes lapTimes[3];
  int16_t winner = 0;
  bool raceOver = false;
  int32_t lightCounter = 0;
  uint8_t noseColour[3] = {};
  gfx::DirtyRect dirtyRects[3];
  // The computer drivers' own state (the checksum leaves it out: what they
  // decide shows in the cars the frames after).
  ComputerDrivers drivers;
  // The track picture's bytes the skid marks have changed, and the screen's
  // bytes that differ from the track picture (the display strip, the start
  // light), in the order of their offsets.
  std::vector<PixelByte> marks;
  std::vector<PixelByte> screen;
};

// Keeps the track picture as it was loaded, before any skid mark: the race
// set-up calls it once the track is in BackgroundBuffer.
void KeepTrackPicture();

// Between the frames of a race (the track in BackgroundBuffer):
// The race as it stands.
RaceState CaptureRace();
// Puts the race back as `state` has it, the screen's bytes included. The
// settings are left as they are: a state is put back in the race it was
// taken from (its settings fields say what that race was set up with). Nothing is shown until the next
// retrace, which shows the race as the state has it.
void RestoreRace(const RaceState& state);
// Runs one racing frame with the given controls (inputs[1] for car 1,
// inputs[2] for car 2) as the frame loop does, but without waiting for the
// retrace, without sound and without the sessions: nothing is shown until
// the next retrace, which shows the race as the frame left it.
void AdvanceRace(const CarInput inputs[3]);

// A 64-bit checksum of everything in a state that a frame reads or that a
// player sees, so equal checksums mean the same race: the fields as
// race/race_fields.h lists them. The checkpoints beyond the track's count, a
// finish time not yet taken and a one-car race's car 2 are left out (nothing
// reads them), and so is the computer drivers' state (it shows in the cars).
uint64_t HashRace(const RaceState& state);

}  // namespace zelk::race
