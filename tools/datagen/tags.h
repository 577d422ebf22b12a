// What each pixel of a track canvas is, as the painters leave it: later
// painters keep off the road, and shadows fall only where they belong.
#pragma once

namespace zelk::datagen {

enum Tag : int {
  TAG_GROUND = 0,
  TAG_ROAD = 1,  // asphalt that takes skid marks
  TAG_KERB = 2,
  TAG_MARKING = 3,  // lines, grid, finish checker
  TAG_TRAP = 4,     // gravel run-off
  TAG_OBJECT = 5,   // scenery standing on the ground
  TAG_WATER = 6,
};

inline bool IsRoadTag(int tag) { return tag == TAG_ROAD || tag == TAG_KERB || tag == TAG_MARKING; }

}  // namespace zelk::datagen
