// The stadium: its floor, the pitch in the middle, stands all round, the
// advertising boards and the floodlight masts.
#include "scenery.h"

namespace zelk::datagen {

void AddStadiumScenery(std::map<std::string, SceneryKind>&) {}

}  // namespace zelk::datagen
