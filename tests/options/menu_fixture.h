// A headless machine with the keyboard installed, a background picture and
// a screen capture at a chosen frame, for the options and key screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dev/keyboard.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "platform/machine.h"
#include "race/car.h"
#include "gfx/buffers.h"
#include "core/settings.h"

namespace zelk::screens::testing {

using Screen = std::vector<uint8_t>;

inline uint64_t g_captureFrame = 0;
inline Screen g_captured;
// Called at every retrace start, e.g. to note the settings.
inline void (*g_everyFrame)(uint64_t frame) = nullptr;

inline void OnRetrace(uint64_t frame) {
  if (g_everyFrame) g_everyFrame(frame);
  if (frame != g_captureFrame) return;
  const uint8_t* screen = platform::TheMachine().Screen();
  g_captured.assign(screen, screen + gfx::SCREEN_BYTES);
}

class MenuTest : public zelk::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    core::gameSettings = core::GameSettings{};
    hiscore::BindHiscoreFile("hiscore1.dat");
    SetKeys(1, {31, 33, 30, 44, 45});
    SetKeys(2, {75, 77, 29, 56, 80});
  }
  void TearDown() override {
    g_everyFrame = nullptr;
    delete[] gfx::BackgroundBuffer;
    gfx::BackgroundBuffer = nullptr;
    HeadlessTest::TearDown();
  }
  static void SetKeys(int car, std::vector<uint16_t> k) {
    race::Car& c = race::cars[car];
    c.keyLeft = k[0], c.keyRight = k[1], c.keyAccelerate = k[2], c.keyBrake = k[3], c.keyReverse = k[4];
  }
  static std::vector<uint16_t> Keys(int car) {
    const race::Car& c = race::cars[car];
    return {c.keyLeft, c.keyRight, c.keyAccelerate, c.keyBrake, c.keyReverse};
  }
  // Boots with the input; the background's bytes vary, its colour does not.
  // With ZELK_SCREEN_DUMPS set, the captured frame is also written there.
  void Start(const std::string& input, uint64_t captureFrame) {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(input, "menu");
    if (const char* dumps = std::getenv("ZELK_SCREEN_DUMPS")) {
      config.dumpFrames = {captureFrame};
      config.dumpDir = dumps;
    }
    Boot(std::move(config));
    dev::InstallKeyboard();
    UploadViewingPalette();
    delete[] gfx::BackgroundBuffer;
    gfx::BackgroundBuffer = new uint8_t[gfx::TRACK_FILE_SIZE]();
    for (int i = 0; i < gfx::SCREEN_BYTES; ++i)
      gfx::BackgroundBuffer[i] = static_cast<uint8_t>(16 + (i * 3 + i / 320) % 5);
    std::memset(gfx::Screen(), 100, gfx::SCREEN_BYTES);
    g_captureFrame = captureFrame;
    g_captured.clear();
    Machine().SetRetraceHook(&OnRetrace);
  }
  static Screen CurrentScreen() { return Screen(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES); }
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

 private:
  static void UploadViewingPalette() {
    uint8_t palette[768] = {};
    auto set = [&palette](int index, uint8_t r, uint8_t g, uint8_t b) {
      palette[3 * index] = r, palette[3 * index + 1] = g, palette[3 * index + 2] = b;
    };
    for (int i = 16; i <= 20; ++i) set(i, 4, 8, 24);
    set(100, 30, 0, 0);
    set(245, 40, 40, 44);
    set(250, 0, 50, 63);
    set(251, 20, 63, 20);
    set(252, 63, 40, 0);
    set(255, 63, 63, 63);
    platform::TheMachine().UploadPalette(palette);
  }

 protected:
  zelk::testing::TempDir dir_;
};

}  // namespace zelk::screens::testing
