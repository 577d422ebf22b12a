#include "platform/pictures/screen_changes.h"

#include <algorithm>
#include <cstring>

namespace zelk::platform {
namespace {

// Eight bytes at a time, all of the row without a branch (which compilers
// turn into vector compares): most rows of most frames are the same, and a
// C library's memcmp may go a byte at a time (the page's does).
bool SameRow(const uint8_t* a, const uint8_t* b) {
  static_assert(SCREEN_WIDTH % 8 == 0);
  uint64_t differ = 0;
  for (int x = 0; x < SCREEN_WIDTH; x += 8) {
    uint64_t u = 0;
    uint64_t v = 0;
    std::memcpy(&u, a + x, 8);
    std::memcpy(&v, b + x, 8);
    differ |= u ^ v;
  }
  return differ == 0;
}

}  // namespace

void ScreenChanges::Take(const uint8_t* screen, bool all) {
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const uint8_t* now = screen + y * SCREEN_WIDTH;
    uint8_t* shown = shown_.data() + y * SCREEN_WIDTH;
    int a = 0;
    int b = SCREEN_WIDTH - 1;
    if (!all) {
      if (SameRow(now, shown)) continue;
      while (now[a] == shown[a]) ++a;
      while (now[b] == shown[b]) --b;
    }
    std::memcpy(shown, now, SCREEN_WIDTH);
    if (first_[y] > last_[y]) ++changedRows_;
    first_[y] = static_cast<int16_t>(std::min<int>(first_[y], a));
    last_[y] = static_cast<int16_t>(std::max<int>(last_[y], b));
  }
}

int ScreenChanges::HandOver(PixelRect* rects) {
  int count = 0;
  int left = 0;
  int right = -1;
  int top = -1;
  int bottom = -1;  // the run's last changed row
  auto close = [&] {
    if (top < 0) return;
    rects[count++] = {left, top, right - left + 1, bottom - top + 1};
    top = -1;
  };
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    if (first_[y] > last_[y]) {
      // An unchanged row ends a run, unless no more rectangles may start.
      if (count < MAX_RECTS - 1) close();
      continue;
    }
    if (top < 0) {
      top = y;
      left = first_[y];
      right = last_[y];
    }
    left = std::min<int>(left, first_[y]);
    right = std::max<int>(right, last_[y]);
    bottom = y;
    first_[y] = SCREEN_WIDTH;
    last_[y] = -1;
  }
  close();
  changedRows_ = 0;
  return count;
}

}  // namespace zelk::platform
