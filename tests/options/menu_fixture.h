// A headless machine with the keyboard installed, a background picture and
// a screen capture at a chosen frame, for the options and key screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "platform/machine/machine.h"
#include "race/car.h"
#include "screen_fixture.h"

namespace zelk::screens::testing {

using zelk::testing::Screen;

class MenuTest : public zelk::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The settings are global and outlive a test, so they are reset first; the keys are set after
    // this or they would be lost.
    core::gameSettings = core::GameSettings{};
    hiscore::BindHiscoreFile("hiscore1.dat");
    SetKeys(1, {31, 33, 30, 44, 45});
    SetKeys(2, {75, 77, 29, 56, 80});
  }
  // Expects five codes, read by index in the order Keys returns them.
  static void SetKeys(int car, std::vector<uint16_t> k) {
    core::DrivingKeys& c = core::gameSettings.keys[car];
    c.left = k[0], c.right = k[1], c.accelerate = k[2], c.brake = k[3], c.reverse = k[4];
  }
  static std::vector<uint16_t> Keys(int car) {
    const core::DrivingKeys& c = core::gameSettings.keys[car];
    return {c.left, c.right, c.accelerate, c.brake, c.reverse};
  }
  // The menus' colours stand out in dumps of the screen.
  void Start(const std::string& input, uint64_t captureFrame) {
    // The first number of each entry is the colour the tests draw with, such as 245 for a plain
    // menu line and 255 for the selected one.
    StartScreen(
        input, "menu", captureFrame,
        {{245, 40, 40, 44}, {250, 0, 50, 63}, {251, 20, 63, 20}, {252, 63, 40, 0}, {255, 63, 63, 63}});
  }
  // Returns a copy, so a test can keep it while it draws the expected picture over the screen.
  static Screen CurrentScreen() { return Screen(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES); }
  // Pixels lie row by row, 320 to a row: (140, 60) is at 60 * 320 + 140 = 19340. The area must fit
  // the screen, as nothing is clipped.
  static bool SameArea(const Screen& a, const Screen& b, int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row) {
      for (int col = x; col < x + w; ++col) {
        if (a[row * 320 + col] != b[row * 320 + col]) return false;
      }
    }
    return true;
  }
  static Screen BackgroundScreen() {
    return Screen(gfx::BackgroundBuffer, gfx::BackgroundBuffer + gfx::SCREEN_BYTES);
  }
  static int CountColour(const Screen& s, uint8_t colour, int x, int y, int w, int h) {
    int n = 0;
    for (int row = y; row < y + h; ++row) {
      for (int col = x; col < x + w; ++col) n += s[row * 320 + col] == colour;
    }
    return n;
  }

 protected:
  // As a member it is built before SetUp runs and lasts until after TearDown, a new one for each
  // test.
  zelk::testing::TempDir dir_;
};

}  // namespace zelk::screens::testing
