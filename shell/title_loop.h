// The title screen's main loop: one pass per displayed frame, dispatching to
// the other screens by key, until Esc.
#pragma once

namespace zelk::shell {

void TitleLoop();

}  // namespace zelk::shell
