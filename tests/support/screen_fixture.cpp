/*
 * Boots a headless machine into a known picture and keeps one frame of what it then shows.
 * StartScreen sets the palette, the background and the screen, then hooks OnRetrace, which copies
 * the screen when the chosen frame comes; Captured hands that copy out. The hook gets a frame
 * number and nothing else, so the copy, the chosen frame and the test's callback are variables of
 * the file and outlive a test: TearDown clears the callback, StartScreen the rest.
 */
#include "screen_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "platform/run/input_script.h"

namespace zelk::testing {
namespace {

uint64_t g_captureFrame = 0;
Screen g_captured;
void (*g_everyFrame)(uint64_t) = nullptr;

void OnRetrace(uint64_t frame) {
  if (g_everyFrame) g_everyFrame(frame);
  if (frame != g_captureFrame) return;
  const uint8_t* screen = platform::TheMachine().Screen();
  g_captured.assign(screen, screen + gfx::SCREEN_BYTES);
}

}  // namespace

std::string ScreenDiff(const Screen& got, const Screen& want) {
  // The shortest length bounds the loop, so an empty capture compares nothing and ends as "a
  // screen is short".
  const size_t n = std::min<size_t>({got.size(), want.size(), gfx::SCREEN_BYTES});
  for (size_t i = 0; i < n; ++i) {
    if (got[i] != want[i]) {
      return "pixel (" + std::to_string(i % gfx::SCREEN_WIDTH) + ", " +
             std::to_string(i / gfx::SCREEN_WIDTH) + "): " + std::to_string(got[i]) + " where " +
             std::to_string(want[i]) + " was expected";
    }
  }
  return n < gfx::SCREEN_BYTES ? "a screen is short" : "";
}

void ScreenTest::TearDown() {
  g_everyFrame = nullptr;
  delete[] gfx::BackgroundBuffer;
  gfx::BackgroundBuffer = nullptr;
  HeadlessTest::TearDown();
}

void ScreenTest::StartScreen(const std::string& input, const std::string& name, uint64_t captureFrame,
                             std::initializer_list<ViewingColour> colours) {
  platform::MachineConfig config;
  config.input = platform::ParseInputScript(input, name);
  if (const char* dumps = std::getenv("ZELK_SCREEN_DUMPS")) {
    config.dumpFrames = {captureFrame};
    config.dumpDir = dumps;
  }
  Boot(std::move(config));
  dev::InstallKeyboard();
  // The background dark blue, the screen around it dark red.
  uint8_t palette[gfx::PALETTE_BYTES] = {};
  auto set = [&palette](const ViewingColour& c) {
    palette[3 * c.index] = c.r;
    palette[3 * c.index + 1] = c.g;
    palette[3 * c.index + 2] = c.b;
  };
  for (int i = 16; i <= 20; ++i) set({i, 4, 8, 24});
  set({100, 30, 0, 0});
  // Set last, so a test's colour wins over a default at the same index.
  for (const ViewingColour& c : colours) set(c);
  platform::TheMachine().UploadPalette(palette);
  delete[] gfx::BackgroundBuffer;
  gfx::BackgroundBuffer = new uint8_t[gfx::TRACK_FILE_SIZE]();
  // A row begins 16, 19, 17, 20, 18. Three times 320 divides by 5, so without the row term every
  // row would be alike; with it row 1 starts at 17.
  for (int i = 0; i < gfx::SCREEN_BYTES; ++i)
    gfx::BackgroundBuffer[i] = static_cast<uint8_t>(16 + (i * 3 + i / gfx::SCREEN_WIDTH) % 5);
  std::memset(gfx::Screen(), 100, gfx::SCREEN_BYTES);
  g_captureFrame = captureFrame;
  g_captured.clear();
  Machine().SetRetraceHook(&OnRetrace);
}

const Screen& ScreenTest::Captured() { return g_captured; }

void ScreenTest::EveryFrame(void (*call)(uint64_t frame)) { g_everyFrame = call; }

}  // namespace zelk::testing
