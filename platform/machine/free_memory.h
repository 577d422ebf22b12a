// The memory the system could still give the program, as the game asks for
// it at start-up. Each kind of build has its own measure (free_memory.cpp,
// web_free_memory.cpp), chosen when the program is linked.
#pragma once

#include <cstdint>

namespace zelk::platform {

uint64_t MeasureFreeMemory();

}  // namespace zelk::platform
