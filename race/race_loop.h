// One race from the track load to the results.
#pragma once


namespace zelk::race {

// True while the frame loop of a race runs (the gamepads drive only then).
extern bool racing;

void RunRace();

}  // namespace zelk::race
