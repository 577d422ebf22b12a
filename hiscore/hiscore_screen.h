// The table of the current hiscore file over the title picture.
#pragma once

namespace zelk::hiscore {

void ShowHiscores();

}  // namespace zelk::hiscore
