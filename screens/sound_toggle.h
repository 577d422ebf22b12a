// The keypad plus and minus of the title screen: sound on and off, with a
// status line that says what happened.
#pragma once

namespace zelk::screens {

// Sound on with a short beep, or a note that it already was; returns once
// keypad plus is up again.
void TurnSoundOn();
// Sound off, or a note that it already was; returns once keypad minus is up.
void TurnSoundOff();

}  // namespace zelk::screens
