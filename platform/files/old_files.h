// Files left behind by writers that were killed before their end: removed
// once they are old enough that no writer can still be at them.
#pragma once

#include <string>

namespace zelk::platform {

// Removes each regular file directly in `folder` whose name `isLeftover`
// takes and that was last written more than `seconds` ago. Links, folders
// and anything else in the folder are left alone; the number removed.
int RemoveOldFiles(const std::string& folder, bool (*isLeftover)(const std::string& name), int seconds);

}  // namespace zelk::platform
