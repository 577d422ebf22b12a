// The race as one value. A RaceState is everything a racing frame reads and
// writes: what the race was set up with, the cars, their lap times, the
// clock, the start light, the winner, the nose colours and restore
// rectangles, the computer drivers' own state. The frame loop (the game's,
// the race runner's, an online race's, a replay's, the demo's) owns one
// and passes it down to every phase of a frame; nothing of a race lives
// anywhere else but in two pictures: the skid marks in the track picture
// (gfx::BackgroundBuffer) and the race's display on the screen. A saved
// race holds those as the bytes that differ from the track as it was
// loaded, so that saving and loading are copies. Three operations serve
// replays and online play alike: save the race, load a saved race, run one
// frame forward with given controls.
#pragma once

#include <cstdint>
#include <memory>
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

// Who drives a race beyond what the settings say, given to its set-up by
// the race that is not the player's own.
struct WhoDrives {
  // The car driven from the other machine of an online race (0: none).
  int16_t remoteCar = 0;
  // The title's demo: two rivals, PRO in the red car and ACE in the yellow.
  bool demo = false;
  // autopilot[k]: the autopilot drives player k's car (car 2 only in a
  // two-player race).
  bool autopilot[3] = {false, false, false};
};

struct RaceState {
  // What the race was set up with.
  int16_t players = 1;
  int16_t laps = 3;
  bool lakrisOn = true;
  core::RivalLevel rival = core::RivalLevel::Off;
  WhoDrives whoDrives;
  bool twoCars = false;  // car 2 races: a second player or a rival drives it
  TrackData track;
  RaceClockStart clockStart;
  // What the frames change. `frame` racing frames have run; the next one
  // reads `clock`, RaceClockAt(clockStart, frame).
  uint32_t frame = 0;
  uint32_t clock = 0;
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
  // The track picture as the race's set-up found it, before any skid mark
  // (shared by every copy of the race: nothing changes it).
  std::shared_ptr<const std::vector<uint8_t>> loadedPicture;
  // Only in a saved race (while the race runs they are in the pictures
  // themselves): the track picture's bytes the skid marks have changed, and
  // the screen's bytes that differ from the track picture (the display
  // strip, the start light), in the order of their offsets.
  std::vector<PixelByte> marks;
  std::vector<PixelByte> screen;
};

// Keeps the track picture as it was loaded, before any skid mark: the race
// set-up calls it once the track is in BackgroundBuffer.
void KeepTrackPicture(RaceState& race);

// Between the frames of a race (the track in BackgroundBuffer):
// The race as it stands, its pictures' bytes with it.
RaceState CaptureRace(const RaceState& race);
// Puts `saved` in place of `race`, the pictures' bytes included. Nothing
// else is touched (the player's settings are the player's): a saved race is
// put back in the race it was taken from. Nothing is shown until the next
// retrace, which shows the race as the saved race has it.
void RestoreRace(RaceState& race, const RaceState& saved);
// Runs one racing frame with the given controls (inputs[1] for car 1,
// inputs[2] for car 2) as the frame loop does, but without waiting for the
// retrace, without sound and without the sessions: nothing is shown until
// the next retrace, which shows the race as the frame left it.
void AdvanceRace(RaceState& race, const CarInput inputs[3]);

// A 64-bit checksum of everything in a state that a frame reads or that a
// player sees, so equal checksums mean the same race: the fields as
// race/race_fields.h lists them. The checkpoints beyond the track's count, a
// finish time not yet taken and a one-car race's car 2 are left out (nothing
// reads them), and so is the computer drivers' state (it shows in the cars).
uint64_t HashRace(const RaceState& state);

}  // namespace zelk::race
