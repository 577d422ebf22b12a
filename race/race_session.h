// What follows a race frame by frame from outside it: a replay being
// written or played, a ghost, the network. A session sees each racing frame
// at fixed points and may put other controls in place of the drivers'.
#pragma once

#include <cstdint>
#include <string>

#include "race/car_input.h"

namespace zelk::race {

struct RaceState;

class RaceSession {
 public:
  virtual ~RaceSession() = default;
  // A race of the title's Space is set up on its track and its countdown
  // comes next.
  virtual void CountdownStarts(const RaceState& race) { (void)race; }
  // "GO!": the race is counted down and the clock starts (a session may set
  // the race's clockStart here); the first racing frame comes next.
  virtual void RaceStarts(RaceState& race) { (void)race; }
  // The controls of racing frame `frame`: `inputs` holds what the drivers
  // gave (keys, autopilot); a session may put others in their place.
  virtual void FrameInputs(const RaceState& race, uint32_t frame, CarInput inputs[3]) {
    (void)race;
    (void)frame;
    (void)inputs;
  }
  // The frame is drawn and its cars have moved; the retrace that shows it
  // comes next. Whatever a session draws here it takes away in EraseFrame,
  // before the cars are erased, leaving the screen as it found it.
  virtual void FrameDrawn(const RaceState& race, uint32_t frame) {
    (void)race;
    (void)frame;
  }
  virtual void EraseFrame() {}
  // The frame is over and its cars are erased: the race stands as the
  // frame left it. `inputs` are the controls it ran with. A session that
  // runs a race of its own in the pictures (a ghost) puts `race` back as it
  // found it.
  virtual void FrameDone(RaceState& race, uint32_t frame, const CarInput inputs[3]) {
    (void)race;
    (void)frame;
    (void)inputs;
  }
  // True to end the race after this frame, as Esc would.
  virtual bool StopsRace() { return false; }
  // The frame loop is over (the track is still in place); the results come
  // next. `frames` racing frames ran.
  virtual void RaceEnds(const RaceState& race, uint32_t frames) {
    (void)race;
    (void)frames;
  }
  // After the race, car k's driver entered `name` for the table of the
  // race's laps with the time `ticks`.
  virtual void NameEntered(int car, const std::string& name, uint32_t ticks) {
    (void)car;
    (void)name;
    (void)ticks;
  }
};

// Sessions are called in the order they were added.
void AddRaceSession(RaceSession* session);
void RemoveRaceSession(RaceSession* session);

}  // namespace zelk::race
