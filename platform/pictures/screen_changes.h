// What changed on the 320x200 screen since it was last shown: the screen
// as last taken is kept, each Take adds the pixels that differ from it,
// and Rects() hands the changes over as a few rectangles (each a run of
// changed rows, as wide as the columns that changed in it) for a display
// that uploads only those. Takes add up until the changes are handed over,
// so that a display slower than the game's frames still gets every change.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/hardware.h"
#include "platform/pictures/pixel_rect.h"

namespace zelk::platform {

class ScreenChanges {
 public:
  // A screen full of changes makes at most this many rectangles: the last
  // one reaches down over whatever changed below it.
  static constexpr int MAX_RECTS = 32;

  // Keeps `screen`, adding what differs from the screen kept before (all of
  // it with `all`).
  void Take(const uint8_t* screen, bool all = false);
  bool Changed() const { return changedRows_ > 0; }
  // The changes since the last hand-over, as top-down rectangles in
  // `rects` (an array of MAX_RECTS); returns their count and forgets them.
  int HandOver(PixelRect* rects);
  // The screen as last taken.
  const uint8_t* Shown() const { return shown_.data(); }

 private:
  std::array<uint8_t, SCREEN_BYTES> shown_{};
  // The columns that changed in each row since the last hand-over
  // (first > last where none did).
  std::array<int16_t, SCREEN_HEIGHT> first_ = Unchanged(SCREEN_WIDTH);
  std::array<int16_t, SCREEN_HEIGHT> last_ = Unchanged(-1);
  int changedRows_ = 0;

  static std::array<int16_t, SCREEN_HEIGHT> Unchanged(int16_t value) {
    std::array<int16_t, SCREEN_HEIGHT> rows{};
    rows.fill(value);
    return rows;
  }
};

}  // namespace zelk::platform
