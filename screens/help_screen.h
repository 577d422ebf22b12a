// F1's help screen and the keypad plus/minus sound toggles of the title.
#pragma once

namespace zelk::screens {

void HelpScreen();
void TurnSoundOn();
void TurnSoundOff();

}  // namespace zelk::screens
