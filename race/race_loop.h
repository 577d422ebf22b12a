// One race from the track load to the results.
#pragma once


namespace zelk::race {

void RunRace();

}  // namespace zelk::race
