#include "core/settings.h"

namespace zelk::core {

GameSettings gameSettings;

std::string TrackFileNameFor(int trackNumber) { return "bana" + std::to_string(trackNumber) + ".lev"; }

}  // namespace zelk::core
