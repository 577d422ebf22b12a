/*
 * Sets the sound flag in core::gameSettings and reports the outcome on the status line. Asking for
 * the state already in force changes no setting but still gets a message. Both functions block
 * until their two keys are up, whichever was pressed.
 */
#include "screens/sound_toggle.h"

#include "core/settings.h"
#include "core/status_line.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"

namespace zelk::screens {
namespace {

constexpr uint8_t SOUND_ON_COLOUR = 251;
constexpr uint8_t SOUND_OFF_COLOUR = 252;
constexpr uint16_t BEEP_HZ = 600;
constexpr uint16_t BEEP_TICKS = 10;

}  // namespace

void TurnSoundOn() {
  if (core::gameSettings.soundOn) {
    // No beep on this path; the speaker is only silenced.
    dev::SpeakerOff();
    core::ShowStatus("SOUND ALREADY TURNED ON", SOUND_ON_COLOUR);
  } else {
    core::gameSettings.soundOn = true;
    core::ShowStatus("SOUND TURNED ON", SOUND_ON_COLOUR);
    dev::SpeakerTone(BEEP_HZ);
    dev::WaitTicks(BEEP_TICKS);
    // The wait between start and stop is the beep's length.
    dev::SpeakerOff();
  }
  // One press, one change: the title loop sees the key again only after it
  // has been let go.
  dev::WaitUntilKeyUp(dev::KEY_KP_PLUS);
  dev::WaitUntilKeyUp(dev::KEY_EQUALS);
}

void TurnSoundOff() {
  if (core::gameSettings.soundOn) {
    core::gameSettings.soundOn = false;
    core::ShowStatus("SOUND TURNED OFF", SOUND_OFF_COLOUR);
  } else {
    core::ShowStatus("SOUND ALREADY TURNED OFF", SOUND_OFF_COLOUR);
  }
  dev::WaitUntilKeyUp(dev::KEY_KP_MINUS);
  dev::WaitUntilKeyUp(dev::KEY_MINUS);
}

}  // namespace zelk::screens
