// The ground under the tests of one screen (options, key setup, hiscores):
// a headless machine with the keyboard handler in, a background picture
// whose bytes vary and whose colour does not, the screen in colour 100, a
// palette to look at it by, and the screen captured at a chosen frame.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "headless_fixture.h"

namespace zelk::testing {

using Screen = std::vector<uint8_t>;

// "" when two screens are the same, else where they first differ.
std::string ScreenDiff(const Screen& got, const Screen& want);

struct ViewingColour {
  int index;
  uint8_t r, g, b;
};

class ScreenTest : public HeadlessTest {
 protected:
  void TearDown() override;
  // Boots with the input (named `name` in its messages) and sets the screen
  // up; `colours` stand out in the palette. With ZELK_SCREEN_DUMPS naming a
  // folder, the captured frame is also written there as a picture.
  void StartScreen(const std::string& input, const std::string& name, uint64_t captureFrame,
                   std::initializer_list<ViewingColour> colours);
  // The screen as the retrace of the capture frame found it (empty before).
  static const Screen& Captured();
  // Called at every retrace start, e.g. to note the settings.
  static void EveryFrame(void (*call)(uint64_t frame));
};

}  // namespace zelk::testing
