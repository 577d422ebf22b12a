/*
 * Holds one shared settings object and builds track file names: 2 gives "bana2.lev".
 */
#include "shell/settings.h"

namespace zelk::shell {

GameSettings gameSettings;

std::string TrackFileNameFor(int trackNumber) { return "bana" + std::to_string(trackNumber) + ".lev"; }

}  // namespace zelk::shell
