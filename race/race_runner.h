// Races run a frame at a time on the game's own frame and clock, for the
// tests and the benchmarks: the race set up as a race start sets it up, on
// the track already in BackgroundBuffer, brought to "GO!" without the
// countdown's waits, then each call one racing frame as the frame loop runs
// it (AdvanceRace), reading the clock the game's timer would show then.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "race/car_input.h"
#include "race/race_state.h"

namespace zelk::race {

// A racing car set down by hand in place of its place on the grid: standing
// at (x, y), its body and its way of travel `facing` degrees, before its
// first crossing of the line, as a car on the grid stands.
struct CarPlacement {
  int car = 2;
  double x = 0;
  double y = 0;
  double facing = 0;
};

class RaceRunner {
 public:
  // A race with the settings as they stand (players, laps, skid marks,
  // rival) at "GO!". The timer runs at the game's rate from here if it did
  // not; the race clock starts where it stands, as at "GO!". Without a
  // graphics sheet loaded, the runner lends a blank one while it lives (the
  // start light is then black).
  RaceRunner();
  // The same with one car set down by hand (the computer drivers, which
  // have not looked at the road yet, take it from there).
  explicit RaceRunner(const CarPlacement& placed);
  ~RaceRunner();
  RaceRunner(const RaceRunner&) = delete;
  RaceRunner& operator=(const RaceRunner&) = delete;

  // Racing frames run so far; the next one is number Frame().
  uint32_t Frame() const;
  // The race clock the next frame reads.
  uint32_t Clock() const;
  // The controls the race's drivers hold in the next frame, as the frame
  // loop gathers them: the keys through the bindings, the autopilot and the
  // rivals for the cars they drive (whose decisions move their own state on).
  void DriversInputs(CarInput inputs[3]);
  // Runs the next frame with `inputs` (inputs[1] for car 1, inputs[2] for
  // car 2); false once the race is over (every racing car finished and
  // stopped).
  bool Run(const CarInput inputs[3]);
  // Runs the next frame with the drivers' controls.
  bool RunWithDrivers();
  bool Over() const;
  // The race as the frames have left it.
  const RaceState& Race() const { return race_; }
  RaceState& Race() { return race_; }

 private:
  void Start(const std::optional<CarPlacement>& placed);

  std::vector<uint8_t> sheet_;
  RaceState race_;
};

}  // namespace zelk::race
