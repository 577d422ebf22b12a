/*
 * Turns the palette-indexed screen into 32-bit pixels inside a letterboxed view. SetTarget must
 * come first: it works out the view and two lookup tables that map target columns and source rows.
 * Update then either redraws the whole picture, after a new target or palette, or asks changes_
 * for the rectangles that differ. Both ways end in DrawRows, which paints through the tables and
 * notes what it touched in changed_. Update returns that same vector, so its contents last only
 * until the next Update.
 */
#include "platform/pictures/frame_scaler.h"

#include <algorithm>
#include <cstring>

#include "platform/pictures/frame_dump.h"

namespace zelk::platform {
namespace {

// The picture's shape on the display: 4:3, or 8:5 with square pixels.
void Shape(bool squarePixels, int& across, int& down) {
  across = squarePixels ? 8 : 4;
  down = squarePixels ? 5 : 3;
}

// 200 rows stretched 1.2 times make 240, and 320x240 is 4:3.
int PictureHeight(bool squarePixels) { return squarePixels ? SCREEN_HEIGHT : 240; }

}  // namespace

PixelRect Letterbox(int width, int height, bool squarePixels) {
  if (width <= 0 || height <= 0) return {};
  int across = 0;
  int down = 0;
  Shape(squarePixels, across, down);
  PixelRect view;
  // Cross-multiplying compares the two shapes without rounding, in 64 bits so that large sizes
  // cannot overflow. For 1280x800 at 4:3, 3840 >= 3200, so the height limits: the view is 800 high
  // and (3200 + 1) / 3 = 1067 wide.
  if (static_cast<int64_t>(width) * down >= static_cast<int64_t>(height) * across) {
    view.h = height;
    view.w = static_cast<int>((static_cast<int64_t>(height) * across + down / 2) / down);
  } else {
    view.w = width;
    view.h = static_cast<int>((static_cast<int64_t>(width) * down + across / 2) / across);
  }
  // An odd spare pixel goes to the right or the bottom: 1280 - 1067 = 213 leaves 106 on the left
  // and 107 on the right.
  view.x = (width - view.w) / 2;
  view.y = (height - view.h) / 2;
  return view;
}

PixelRect InitialWindowSize(int maxWidth, int maxHeight, bool squarePixels, int scale) {
  const int h = PictureHeight(squarePixels);
  int k = scale;
  // 1920x1080 at 4:3 gives min(6, 4) = 4, a window of 1280x960. A display smaller than the picture
  // still gets 1.
  if (k <= 0) k = std::max(1, std::min(maxWidth / SCREEN_WIDTH, maxHeight / h));
  return {0, 0, SCREEN_WIDTH * k, h * k};
}

void FrameScaler::SetTarget(uint32_t* pixels, int pitch, int width, int height, PixelLayout layout,
                            bool squarePixels) {
  pixels_ = pixels;
  pitch_ = pitch;
  width_ = width;
  height_ = height;
  layout_ = layout;
  view_ = Letterbox(width, height, squarePixels);
  sourceColumn_.resize(static_cast<size_t>(view_.w));
  for (int x = 0; x < view_.w; ++x) sourceColumn_[x] = static_cast<int>(int64_t{x} * SCREEN_WIDTH / view_.w);
  // Each entry is y * view_.h / SCREEN_HEIGHT rounded up. With a view 240 high, rows 1 and 2 start
  // at 2 and 3, so source row 0 fills two target rows and row 1 only one. The extra last entry
  // equals view_.h, so that row y always ends where y + 1 begins.
  firstRow_.resize(SCREEN_HEIGHT + 1);
  for (int y = 0; y <= SCREEN_HEIGHT; ++y) {
    firstRow_[y] = static_cast<int>((int64_t{y} * view_.h + SCREEN_HEIGHT - 1) / SCREEN_HEIGHT);
  }
  full_ = true;
}

void FrameScaler::MakeColours(const uint8_t* palette) {
  // Kept in its raw form, for Update to compare the next palette with.
  std::memcpy(shownPalette_, palette, PALETTE_BYTES);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = palette + 3 * i;
    colours_[i] = layout_.opaque | uint32_t{Level8(entry[0])} << layout_.redShift |
                  uint32_t{Level8(entry[1])} << layout_.greenShift |
                  uint32_t{Level8(entry[2])} << layout_.blueShift;
  }
}

// The first target column that shows source column c (or later ones).
int FrameScaler::FirstTargetColumn(int c) const {
  // Rounds up to match the rounding down in sourceColumn_. In a view 1067 wide, column 1 starts at
  // 1386 / 320 = 4: target column 3 still maps to source 0, column 4 to 1. SCREEN_WIDTH itself
  // gives view_.w, the end of the last column.
  return static_cast<int>((int64_t{c} * view_.w + SCREEN_WIDTH - 1) / SCREEN_WIDTH);
}

const std::vector<PixelRect>& FrameScaler::Update(const uint8_t* screen, const uint8_t* palette) {
  changed_.clear();
  // Leaves before taking the screen or clearing full_, so nothing is lost while there is no buffer
  // or no room.
  if (!pixels_ || view_.w <= 0 || view_.h <= 0) return changed_;
  const bool borders = full_;
  if (borders || std::memcmp(palette, shownPalette_, PALETTE_BYTES) != 0) {
    // A new palette (a fade step) changes every pixel of the picture, but
    // never the black around it.
    MakeColours(palette);
    DrawAll(screen, borders);
    full_ = false;
    changed_.push_back(borders ? PixelRect{0, 0, width_, height_} : view_);
    return changed_;
  }
  // Runs of changed rows, each drawn across the columns that changed in it.
  changes_.Take(screen);
  if (!changes_.Changed()) return changed_;
  const int count = changes_.HandOver(rects_);
  for (int i = 0; i < count; ++i) {
    const PixelRect& r = rects_[i];
    // DrawRows takes inclusive bounds, hence the - 1: three rows from 10 are passed as 10 and 12.
    DrawRows(screen, r.y, r.y + r.h - 1, r.x, r.x + r.w - 1);
  }
  return changed_;
}

void FrameScaler::DrawAll(const uint8_t* screen, bool borders) {
  if (borders) {
    const uint32_t black = layout_.opaque;
    for (int y = 0; y < height_; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels_) + int64_t{y} * pitch_);
      if (y < view_.y || y >= view_.y + view_.h) {
        std::fill(row, row + width_, black);
      } else {
        std::fill(row, row + view_.x, black);
        std::fill(row + view_.x + view_.w, row + width_, black);
      }
    }
  }
  // Records this screen as the one shown and throws the rectangles away, since everything is drawn
  // below. Without the hand-over the next Update would draw it all again.
  changes_.Take(screen, true);
  changes_.HandOver(rects_);
  DrawRows(screen, 0, SCREEN_HEIGHT - 1, 0, SCREEN_WIDTH - 1);
  // Drops the rectangle DrawRows added; Update reports its own, which may include the borders.
  changed_.clear();
}

void FrameScaler::DrawRows(const uint8_t* screen, int firstRow, int lastRow, int firstCol, int lastCol) {
  const int x0 = FirstTargetColumn(firstCol);
  const int x1 = FirstTargetColumn(lastCol + 1);
  const int top = firstRow_[firstRow];
  const int bottom = firstRow_[lastRow + 1];
  // In a view smaller than the screen, a narrow change can fall between the target pixels and show
  // nowhere.
  if (x1 <= x0 || bottom <= top) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
  for (int y = firstRow; y <= lastRow; ++y) {
    const int from = firstRow_[y];
    const int to = firstRow_[y + 1];
    if (to <= from) continue;
    const uint8_t* source = screen + y * SCREEN_WIDTH;
    auto targetRow = [&](int ty) {
      return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels_) +
                                         int64_t{view_.y + ty} * pitch_) +
             view_.x;
    };
    uint32_t* first = targetRow(from);
    for (int x = x0; x < x1; ++x) first[x] = colours_[source[sourceColumn_[x]]];
    // The other target rows of this source row are identical, so they are copied rather than
    // looked up again.
    for (int ty = from + 1; ty < to; ++ty) std::memcpy(targetRow(ty) + x0, first + x0, bytes);
  }
  changed_.push_back({view_.x + x0, view_.y + top, x1 - x0, bottom - top});
}

}  // namespace zelk::platform
