// The 320x200 screen scaled into the pixels of a window: nearest neighbour
// (crisp pixel art), letterboxed, and incremental. Each Update draws only the
// rows that changed since the last one, narrowed to the columns that changed,
// and names the rectangles of the target that need to reach the display; a
// new palette draws the whole picture again, and a new target or
// Invalidate() the black borders around it too.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/hardware.h"
#include "platform/pictures/pixel_rect.h"
#include "platform/pictures/screen_changes.h"

namespace zelk::platform {

// Where the picture goes in a target of width x height: as large as fits,
// centred, with pixels 1.2 times as tall as wide (the 4:3 monitor the mode
// was made for) or, with squarePixels, square.
PixelRect Letterbox(int width, int height, bool squarePixels);

// The window's first size: `scale` times the picture when scale > 0, else
// the largest whole multiple that fits in maxWidth x maxHeight (at least 1).
PixelRect InitialWindowSize(int maxWidth, int maxHeight, bool squarePixels, int scale);

// Bit positions of a 32-bit pixel's colour channels, and the bits always set
// (an opaque alpha).
struct PixelLayout {
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
  uint32_t opaque = 0;
};

class FrameScaler {
 public:
  // The target: 32-bit pixels, `pitch` bytes from one row to the next.
  void SetTarget(uint32_t* pixels, int pitch, int width, int height, PixelLayout layout, bool squarePixels);
  // Another buffer of the same target's size and layout to draw into from
  // now on, its rows `pitch` bytes apart as before. What it holds already is
  // left as it is: only what the next Update draws into it (and reports)
  // is the picture, so a display that sends just the reported rectangles
  // may draw in turn into buffers that each miss the others' changes.
  void SetPixels(uint32_t* pixels) { pixels_ = pixels; }
  void Invalidate() { full_ = true; }
  // Draws what changed since the last Update; the rectangles it returns are
  // the parts of the target that changed (empty when nothing did).
  const std::vector<PixelRect>& Update(const uint8_t* screen, const uint8_t* palette);
  const PixelRect& View() const { return view_; }

 private:
  void DrawAll(const uint8_t* screen, bool borders);
  void DrawRows(const uint8_t* screen, int firstRow, int lastRow, int firstCol, int lastCol);
  void MakeColours(const uint8_t* palette);
  int FirstTargetColumn(int sourceColumn) const;

  uint32_t* pixels_ = nullptr;
  int pitch_ = 0;
  int width_ = 0;
  int height_ = 0;
  PixelLayout layout_;
  PixelRect view_;
  bool full_ = true;
  std::vector<int> sourceColumn_;  // for each target column of the view
  std::vector<int> firstRow_;      // for each source row (and one past the last): its first target row
  uint32_t colours_[256] = {};
  ScreenChanges changes_;  // the screen as last drawn, and what differs from it
  PixelRect rects_[ScreenChanges::MAX_RECTS] = {};
  uint8_t shownPalette_[PALETTE_BYTES] = {};
  std::vector<PixelRect> changed_;
};

}  // namespace zelk::platform
