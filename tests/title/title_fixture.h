// A headless machine with a picture in BackgroundBuffer (and on the screen)
// for the title screen's strips and the screens drawn over the title.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/status_line.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "screen_fixture.h"
#include "shell/title_screen.h"

namespace zelk::testing {

class TitleTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    PreparePicture();
  }
  void TearDown() override {
    gfx::BackgroundBuffer = nullptr;
    HeadlessTest::TearDown();
  }
  // A picture with a different value in every column and row (never the
  // shadow colour 1 or the text colours), shown on the screen.
  void PreparePicture() {
    background_.assign(gfx::TRACK_FILE_SIZE, 0);
    for (int i = 0; i < gfx::SCREEN_BYTES; ++i)
      background_[i] = static_cast<uint8_t>(16 + (i % 320 + i / 320) % 200);
    gfx::BackgroundBuffer = background_.data();
    std::memcpy(gfx::Screen(), background_.data(), gfx::SCREEN_BYTES);
    core::statusCountdown = 0;
    shell::scrollerPosition = 0;
  }
  std::vector<uint8_t> Shown() const { return {gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES}; }
  // Runs `draw` on the picture alone and returns the resulting screen,
  // leaving the real screen as it was.
  template <typename Draw>
  std::vector<uint8_t> Rendered(Draw draw) {
    const std::vector<uint8_t> saved = Shown();
    std::memcpy(gfx::Screen(), background_.data(), gfx::SCREEN_BYTES);
    draw();
    std::vector<uint8_t> result = Shown();
    std::memcpy(gfx::Screen(), saved.data(), saved.size());
    return result;
  }

  std::vector<uint8_t> background_;
};

}  // namespace zelk::testing
