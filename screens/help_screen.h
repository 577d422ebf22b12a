// F1's help screen: the title's keys, until Esc is pressed and let go.
#pragma once

namespace zelk::screens {

void HelpScreen();

}  // namespace zelk::screens
