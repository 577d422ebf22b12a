#include "race/car_input.h"

#include "dev/keyboard.h"

namespace zelk::race {
namespace {

// A binding outside the table (the key setup never makes one) is never held.
bool Held(uint16_t key) { return key < 128 && dev::KeyDown[key] == 1; }

}  // namespace

CarInput ReadCarKeys(const Car& car) {
  CarInput input;
  input.left = Held(car.keyLeft);
  input.right = Held(car.keyRight);
  input.accelerate = Held(car.keyAccelerate);
  input.brake = Held(car.keyBrake);
  input.reverse = Held(car.keyReverse);
  return input;
}

}  // namespace zelk::race
