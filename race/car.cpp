/*
 * Copies the default driving keys into both players' settings; the compile-time checks stop the
 * build if those defaults stop matching the keyboard's key constants.
 */
#include "race/car.h"

#include "core/settings.h"
#include "dev/keyboard.h"

namespace zelk::race {

static_assert(core::DEFAULT_KEYS[1] ==
              core::DrivingKeys{dev::KEY_S, dev::KEY_F, dev::KEY_A, dev::KEY_Z, dev::KEY_X});
static_assert(core::DEFAULT_KEYS[2] ==
              core::DrivingKeys{dev::KEY_LEFT, dev::KEY_RIGHT, dev::KEY_CTRL, dev::KEY_ALT, dev::KEY_DOWN});

void SetDefaultKeys() {
  for (int k = 1; k <= 2; ++k) core::gameSettings.keys[k] = core::DEFAULT_KEYS[k];
}

}  // namespace zelk::race
