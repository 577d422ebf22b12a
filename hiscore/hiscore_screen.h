// The table of the current hiscore file over the title picture.
#pragma once

namespace zelk::hiscore {

// Set by the race results when a name has been stored; ShowHiscores clears it.
extern bool showHiscoresAfterRace;

void ShowHiscores();

}  // namespace zelk::hiscore
