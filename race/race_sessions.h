// The sessions that follow the race now, for the frame loop.
#pragma once

#include <vector>

#include "race/race_session.h"

namespace zelk::race {

const std::vector<RaceSession*>& RaceSessions();

}  // namespace zelk::race
