#include "shell/title_loop.h"

#include "dev/keyboard.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_screen.h"
#include "race/race_loop.h"
#include "screens/help_screen.h"
#include "screens/options_menu.h"
#include "screens/sound_toggle.h"
#include "shell/title_screen.h"

namespace zelk::shell {

void TitleLoop() {
  using dev::KeyDown;
  for (;;) {
    // Several keys held in one pass run their screens one after another.
    if (KeyDown[dev::KEY_KP_MINUS] == 1) screens::TurnSoundOff();
    if (KeyDown[dev::KEY_KP_PLUS] == 1) screens::TurnSoundOn();
    if (KeyDown[dev::KEY_H] == 1) hiscore::ShowHiscores();
    if (KeyDown[dev::KEY_SPACE] == 1) race::RunRace();
    if (KeyDown[dev::KEY_F1] == 1) screens::HelpScreen();
    if (KeyDown[dev::KEY_F2] == 1) screens::OptionsMenu();
    gfx::WaitRetrace();
    StepTitleAnimation();
    if (KeyDown[dev::KEY_ESC] == 1) return;
  }
}

}  // namespace zelk::shell
