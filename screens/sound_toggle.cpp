#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "screens/help_screen.h"
#include "shell/settings.h"
#include "shell/title_screen.h"

namespace zelk::screens {
namespace {

constexpr uint8_t SOUND_ON_COLOUR = 251;
constexpr uint8_t SOUND_OFF_COLOUR = 252;
constexpr uint16_t BEEP_HZ = 600;
constexpr uint16_t BEEP_TICKS = 10;

}  // namespace

void TurnSoundOn() {
  if (shell::gameSettings.soundOn) {
    dev::SpeakerOff();
    shell::ShowStatus("SOUND ALREADY TURNED ON", SOUND_ON_COLOUR);
  } else {
    shell::gameSettings.soundOn = true;
    shell::ShowStatus("SOUND TURNED ON", SOUND_ON_COLOUR);
    dev::SpeakerTone(BEEP_HZ);
    dev::WaitTicks(BEEP_TICKS);
    dev::SpeakerOff();
  }
  // One press, one change: the title loop sees the key again only after it
  // has been let go.
  dev::WaitUntilKeyUp(dev::KEY_KP_PLUS);
}

void TurnSoundOff() {
  if (shell::gameSettings.soundOn) {
    shell::gameSettings.soundOn = false;
    shell::ShowStatus("SOUND TURNED OFF", SOUND_OFF_COLOUR);
  } else {
    shell::ShowStatus("SOUND ALREADY TURNED OFF", SOUND_OFF_COLOUR);
  }
  dev::WaitUntilKeyUp(dev::KEY_KP_MINUS);
}

}  // namespace zelk::screens
