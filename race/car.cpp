#include "race/car.h"

#include "dev/keyboard.h"

namespace zelk::race {

Car cars[3];

namespace {

struct KeyBinding {
  uint16_t left, right, accelerate, brake, reverse;
};

// Player 1 drives with S, F, A, Z and X; player 2 with the arrows, Ctrl and
// Alt.
constexpr KeyBinding DEFAULT_KEYS[3] = {
    {0, 0, 0, 0, 0},
    {dev::KEY_S, dev::KEY_F, dev::KEY_A, dev::KEY_Z, dev::KEY_X},
    {dev::KEY_LEFT, dev::KEY_RIGHT, dev::KEY_CTRL, dev::KEY_ALT, dev::KEY_DOWN},
};

}  // namespace

void SetDefaultKeys() {
  for (int k = 1; k <= 2; ++k) {
    cars[k].keyLeft = DEFAULT_KEYS[k].left;
    cars[k].keyRight = DEFAULT_KEYS[k].right;
    cars[k].keyAccelerate = DEFAULT_KEYS[k].accelerate;
    cars[k].keyBrake = DEFAULT_KEYS[k].brake;
    cars[k].keyReverse = DEFAULT_KEYS[k].reverse;
  }
}

}  // namespace zelk::race
