// What the gamepads' controls mean, told to the machine: each player's five
// driving actions are the keys bound to their car at the time, and they
// drive only while a race runs.
#pragma once

namespace zelk::race {

// Registers the bindings with the machine the game runs on.
void RegisterPadBindings();

}  // namespace zelk::race
