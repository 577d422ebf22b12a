// The gravel pit: loose gravel, spoil heaps, terraces, puddles and machines.
#include "scenery.h"

namespace zelk::datagen {

void AddPitScenery(std::map<std::string, SceneryKind>&) {}

}  // namespace zelk::datagen
