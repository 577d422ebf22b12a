#include "race/car_input.h"

#include "dev/keyboard.h"

namespace zelk::race {
namespace {

// A binding outside the table (the key setup never makes one) is never held.
bool Held(uint16_t key) { return key < 128 && dev::KeyDown[key] == 1; }

}  // namespace

CarInput ReadCarKeys(const core::DrivingKeys& keys) {
  CarInput input;
  input.left = Held(keys.left);
  input.right = Held(keys.right);
  input.accelerate = Held(keys.accelerate);
  input.brake = Held(keys.brake);
  input.reverse = Held(keys.reverse);
  return input;
}

}  // namespace zelk::race
