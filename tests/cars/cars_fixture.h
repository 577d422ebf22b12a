// A headless machine with the car textures and tables built, a background
// buffer of the size of a track file, and a screen filled with one colour.
#pragma once

#include <cstring>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/car_rasterizer.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "race/car.h"
#include "gfx/buffers.h"

namespace zelk::testing {

class CarsTest : public HeadlessTest {
 protected:
  static constexpr uint8_t GROUND = 200;  // road that no car colour uses

  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_TRUE(gfx::InitGraphics());
    background_.assign(gfx::TRACK_FILE_SIZE, GROUND);
    gfx::BackgroundBuffer = background_.data();
    std::memset(gfx::Screen(), GROUND, gfx::SCREEN_BYTES);
    std::memset(dev::KeyDown, 0, sizeof dev::KeyDown);
    race::SetDefaultKeys();
  }
  void TearDown() override {
    core::gameSettings = core::GameSettings{};
    gfx::ReleaseCarTextures();
    gfx::BackgroundBuffer = nullptr;
    HeadlessTest::TearDown();
  }

  // A whole track file (picture, palette, track data) as the background.
  void LoadTrack(const std::vector<uint8_t>& file) {
    background_ = file;
    gfx::BackgroundBuffer = background_.data();
  }

  // Car `car` drawn as a race draws it, its nose colour and rectangle kept
  // here.
  void DrawCar(int16_t x, int16_t y, int angle, int car) {
    gfx::DrawCar(x, y, angle, car, noseColour[car], dirtyRects[car]);
  }

  uint8_t noseColour[3] = {};
  gfx::DirtyRect dirtyRects[3];

  uint8_t* Screen() { return gfx::Screen(); }
  uint8_t Pixel(int x, int y) { return Screen()[y * 320 + x]; }
  std::vector<uint8_t>& Background() { return background_; }

 private:
  std::vector<uint8_t> background_;
};

}  // namespace zelk::testing
