#include "shell/title_loop.h"

#include "dev/keyboard.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_screen.h"
#include "net/connection.h"
#include "net/online_race.h"
#include "race/demo_race.h"
#include "race/race_loop.h"
#include "screens/help_screen.h"
#include "screens/options_menu.h"
#include "screens/sound_toggle.h"
#include "shell/title_screen.h"

namespace zelk::shell {

bool titleDemo = true;

namespace {

bool AnyKeyHeld() {
  for (uint8_t key : dev::KeyDown) {
    if (key == 1) return true;
  }
  return false;
}

// The demos go round the tracks.
int nextDemoTrack = 1;

}  // namespace

uint64_t racesBeforeLeaving = 0;

void TitleLoop(net::Connection* online) {
  using dev::KeyDown;
  uint32_t idlePasses = 0;
  uint64_t races = 0;
  for (;;) {
    // A key held as the pass begins (one that starts a screen, too) or
    // pressed since the last pass keeps the demo away.
    const bool keyAtStart = AnyKeyHeld();
    // Several keys held in one pass run their screens one after another.
    if (dev::SoundOffKeyDown()) screens::TurnSoundOff();
    if (dev::SoundOnKeyDown()) screens::TurnSoundOn();
    if (KeyDown[dev::KEY_H] == 1) hiscore::ShowHiscores();
    // Online, Space is the host's to start a race on both machines.
    if (KeyDown[dev::KEY_SPACE] == 1 && !(online && online->TakeSpace())) {
      race::RunRace();
      ++races;
    }
    if (online && online->RaceDue()) {
      net::RunOnlineRace(*online);
      ++races;
    }
    if (KeyDown[dev::KEY_F1] == 1) screens::HelpScreen();
    if (KeyDown[dev::KEY_F2] == 1) screens::OptionsMenu(online);
    gfx::WaitRetrace();
    StepTitleAnimation();
    if (online) online->StepTitleStatus();
    if (KeyDown[dev::KEY_ESC] == 1) return;
    if (racesBeforeLeaving != 0 && races >= racesBeforeLeaving) return;
    const bool pressed = dev::TakeKeyPress();
    idlePasses = keyAtStart || pressed || AnyKeyHeld() ? 0 : idlePasses + 1;
    // No demo while online: the other player may start a race any time.
    if (titleDemo && (!online || online->CurrentRole() == net::Role::None) &&
        idlePasses >= DEMO_AFTER_PASSES) {
      race::RunDemoRace(nextDemoTrack);
      nextDemoTrack = nextDemoTrack % 3 + 1;
      idlePasses = 0;
    }
  }
}

}  // namespace zelk::shell
