// What the gamepads' controls mean, told to the machine: each player's five
// driving actions are the keys bound to their car at the time, and they
// drive only while a race runs.
#pragma once

namespace zelk::race {

// Registers the bindings with the machine the game runs on.
void RegisterPadBindings();

// While one lives (the title's demo runs), any control of a pad ends the
// demo as a key does; the bindings above are registered again after it.
class DemoPads {
 public:
  DemoPads();
  ~DemoPads();
  DemoPads(const DemoPads&) = delete;
  DemoPads& operator=(const DemoPads&) = delete;
};

}  // namespace zelk::race
