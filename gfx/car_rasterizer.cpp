#include "gfx/car_rasterizer.h"

#include <algorithm>
#include <cmath>

#include "gfx/car_textures.h"
#include "gfx/geometry.h"
#include "gfx/screen.h"

namespace zelk::gfx {

EdgeRow EdgeTable[EDGE_TABLE_ROWS];
bool carOutline = false;

namespace {

// The rasterizer's arithmetic is 16-bit two's complement. These wrap an
// exact (wider) result into 16 bits the way the machine registers do.
inline int16_t S16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }
inline uint16_t U16(int32_t value) { return static_cast<uint16_t>(value); }

constexpr uint16_t EMPTY_ROW = 0xFFFF;
constexpr int LAST_ROW = SCREEN_HEIGHT - 1;
constexpr int FIRST_COLUMN = SCREEN_X_BIAS;                    // biased column of screen column 0
constexpr int LAST_COLUMN = SCREEN_X_BIAS + SCREEN_WIDTH - 1;  // 419

// Along/across offsets and texture coordinates of corners 1..4.
constexpr double CORNER_ALONG[4] = {CAR_REAR, CAR_NOSE, CAR_NOSE, CAR_REAR};
constexpr double CORNER_ACROSS[4] = {-CAR_HALF_WIDTH, -CAR_HALF_WIDTH, CAR_HALF_WIDTH, CAR_HALF_WIDTH};
constexpr int16_t CORNER_U[4] = {0, 31, 31, 0};
constexpr int16_t CORNER_V[4] = {0, 0, 13, 13};

// Working bounds of the car being drawn.
int16_t minX, maxX, minY, maxY;
// The texture half FillSpans reads from, and how many bytes of the texture
// block lie at and behind it.
const uint8_t* texture = nullptr;
int textureBytesLeft = 0;

struct Corner {
  int16_t x, y, u, v;
};

// A real corner coordinate to the nearest whole number, halves to the even
// one (the default rounding mode), kept in 16 bits.
int16_t RoundCoordinate(double value) {
  return S16(static_cast<int32_t>(static_cast<int64_t>(std::nearbyint(value))));
}

void AddEdge(Corner p, Corner q) {
  if (p.y == q.y) return;  // a horizontal edge crosses no row
  if (p.y > q.y) std::swap(p, q);
  minX = std::min({minX, p.x, q.x});
  maxX = std::max({maxX, p.x, q.x});

  // Steps per row: x in 9.7, u and v in 8.8 fixed point. The quotients are
  // taken in 32 bits and wrapped, so a far-off car cannot trap the divide.
  const int16_t dy = S16(q.y - p.y);
  const int16_t dx = S16(S16((q.x - p.x) * 128) / dy);
  const int16_t du = S16(S16((q.u - p.u) * 256) / dy);
  const int16_t dv = S16(S16((q.v - p.v) * 256) / dy);

  // Start half a step into the edge.
  uint16_t x = U16(p.x * 128 + dx / 2);
  uint16_t u = U16(p.u * 256 + du / 2);
  uint16_t v = U16(p.v * 256 + dv / 2);

  // The upper endpoint's row is not part of the edge, the lower one's is.
  int16_t first = S16(p.y + 1);
  int16_t last = q.y;
  if (first < 0) {
    const int32_t skipped = -static_cast<int32_t>(first);
    x = U16(x + skipped * dx);
    u = U16(u + skipped * du);
    v = U16(v + skipped * dv);
    first = 0;
  }
  if (last > LAST_ROW) last = LAST_ROW;
  minY = std::min(minY, first);
  maxY = std::max(maxY, last);

  for (int row = first; row <= last; ++row) {
    EdgeRow& r = EdgeTable[row];
    if (r.ax == EMPTY_ROW) {
      r.ax = x;
      r.au = u;
      r.av = v;
    } else {
      r.bx = x;
      r.bu = u;
      r.bv = v;
    }
    x = U16(x + dx);
    u = U16(u + du);
    v = U16(v + dv);
  }
}

// The texel at the integer parts of v and u (the high bytes of the 8.8
// values). Bytes behind the end of the texture block read as transparent.
inline uint8_t Texel(uint16_t u, uint16_t v) {
  const int index = (v & 0xFF00) | (u >> 8);
  return index < textureBytesLeft ? texture[index] : TRANSPARENT_TEXEL;
}

// Which pixels of a span are drawn: all of them, or one of the two fields
// of a checkerboard (a see-through car).
constexpr int EVERY_PIXEL = -1;
int checkerField = EVERY_PIXEL;

// Outlines: which car drew each pixel of the screen (0: none), and where
// each car drawn since the last outlines lies; the bytes the outlines cover,
// in the order they were drawn.
uint8_t carPixels[SCREEN_BYTES];
struct DrawnBox {
  bool drawn = false;
  int left = 0, top = 0, right = 0, bottom = 0;
};
DrawnBox drawnBoxes[3];
struct Covered {
  int offset;
  uint8_t byte;
};
std::vector<Covered> outlineCovered;
// The lightest of the cars' shared greys, the same in every track's palette.
constexpr uint8_t OUTLINE_COLOUR = 15;

void ForgetCarPixels(int car) {
  DrawnBox& box = drawnBoxes[car];
  if (!box.drawn) return;
  for (int y = box.top; y <= box.bottom; ++y) {
    std::fill(carPixels + y * SCREEN_WIDTH + box.left, carPixels + y * SCREEN_WIDTH + box.right + 1, 0);
  }
  box.drawn = false;
}

void FillSpan(int row, uint8_t* screenRow, uint8_t* pixelRow, uint8_t car) {
  EdgeRow& r = EdgeTable[row];
  const int xa = r.ax >> 7;
  r.ax = EMPTY_ROW;
  const int xb = r.bx >> 7;

  int xL = xa, xR = xb;
  uint16_t uL = r.au, vL = r.av, uR = r.bu, vR = r.bv;
  if (xa > xb) {
    xL = xb;
    xR = xa;
    std::swap(uL, uR);
    std::swap(vL, vR);
  }

  const int n = xR + 1 - xL;
  const int16_t du = S16(S16(uR - uL) / n);
  const int16_t dv = S16(S16(vR - vL) / n);
  if (xL < FIRST_COLUMN) {
    // Clipped on the left: the texture goes on as if the car were whole.
    const int skipped = FIRST_COLUMN - xL;
    uL = U16(uL + skipped * du);
    vL = U16(vL + skipped * dv);
    xL = FIRST_COLUMN;
  }
  if (xR > LAST_COLUMN) xR = LAST_COLUMN;

  for (int c = xL; c <= xR; ++c) {
    const uint8_t texel = Texel(uL, vL);
    const bool shown = checkerField == EVERY_PIXEL || ((c + row + checkerField) & 1) == 0;
    if (texel != TRANSPARENT_TEXEL && shown) {
      screenRow[c - SCREEN_X_BIAS] = texel;
      if (pixelRow) pixelRow[c - SCREEN_X_BIAS] = car;
    }
    uL = U16(uL + du);
    vL = U16(vL + dv);
  }
}

// car: the racing car drawn, whose pixels are marked for its outline (0:
// none are).
void FillSpans(uint8_t car = 0) {
  uint8_t* screen = Screen();
  for (int row = minY; row <= maxY; ++row) {
    FillSpan(row, screen + row * SCREEN_WIDTH, car ? carPixels + row * SCREEN_WIDTH : nullptr, car);
  }
}

// Empties the rows the edges of a car that is not drawn have filled.
void EmptyFilledRows() {
  const int first = std::max<int>(minY, 0);
  const int last = std::min<int>(maxY, LAST_ROW);
  for (int row = first; row <= last; ++row) EdgeTable[row].ax = EMPTY_ROW;
}

void SelectTexture(int car) {
  const int half = car == 1 ? 0 : CAR_TEXTURE_BYTES;
  texture = CarTextures + half;
  textureBytesLeft = CAR_TEXTURES_BYTES - half;
}

void RecordDirtyRect(DirtyRect& rect) {
  rect.startOffset = S16(S16(S16((minY - 2) * SCREEN_WIDTH) + minX - 102) & ~1);
  rect.width = U16(maxX - minX + 4) >> 1;
  rect.rows = U16(maxY - minY + 4);
}

// The colour under the nose, read before the car is drawn. A nose beyond the
// edge of the screen reads the nearest pixel on it.
uint8_t SampleNose(const Corner& c2, const Corner& c3) {
  const int16_t sx = S16(S16(S16(c3.x - SCREEN_X_BIAS) + S16(c2.x - SCREEN_X_BIAS)) / 2);
  const int16_t sy = S16(S16(c2.y + c3.y) / 2);
  return GetPixel(static_cast<int16_t>(std::clamp<int>(sx, 0, SCREEN_WIDTH - 1)),
                             static_cast<int16_t>(std::clamp<int>(sy, 0, LAST_ROW)));
}

// The four corners of a car at (x, y) with rotation index `angle`.
void PlaceCorners(int16_t x, int16_t y, int angle, Corner corners[4]) {
  minX = minY = 32000;
  maxX = maxY = -32000;

  // The race passes a rotation index 0..359; anything else is brought into
  // range rather than read past the tables.
  const int index = (angle % 360 + 360) % 360;
  const double sinA = SinTable[index];
  const double cosA = CosTable[index];
  const int16_t x0 = S16(x + SCREEN_X_BIAS);
  for (int k = 0; k < 4; ++k) {
    const double a = CORNER_ALONG[k];
    const double b = CORNER_ACROSS[k];
    corners[k].x = RoundCoordinate(x0 + cosA * a - sinA * b);
    corners[k].y = RoundCoordinate(y + (sinA * a + cosA * b) * VERTICAL_SCALE);
    corners[k].u = CORNER_U[k];
    corners[k].v = CORNER_V[k];
  }
}

// Car 1's texture with its red body in the start light's greens, the pale
// one for the body and the mid one for its shading: the ghost's own colours,
// the same in every track's palette, and unlike anything on a track's road
// (the chequered line is black and white, the cars red and yellow).
constexpr uint8_t GHOST_BODY = 252, GHOST_SHADE = 251;
// The red shades from the body's own (7) up are the ghost's body.
constexpr uint8_t GHOST_BODY_FROM = 6;

const uint8_t* GhostTexture() {
  static uint8_t ghost[CAR_TEXTURE_BYTES];
  static bool made = false;
  if (!made) {
    std::fill(std::begin(ghost), std::end(ghost), TRANSPARENT_TEXEL);
    for (int v = 0; v < CAR_TEXTURE_ROWS; ++v) {
      for (int u = 0; u < CAR_BITMAP_COLUMNS; ++u) {
        const uint8_t c = carBitmaps[1][v][u];
        const bool body = c >= 3 && c <= 12;
        ghost[v * CAR_TEXTURE_STRIDE + u] = body ? (c >= GHOST_BODY_FROM ? GHOST_BODY : GHOST_SHADE) : c;
      }
    }
    made = true;
  }
  return ghost;
}

}  // namespace

void ClearEdgeTable() {
  for (EdgeRow& row : EdgeTable) row.ax = EMPTY_ROW;
}

void DrawCar(int16_t x, int16_t y, int angle, int car, uint8_t& noseColour, DirtyRect& rect) {
  Corner corners[4];
  PlaceCorners(x, y, angle, corners);
  noseColour = SampleNose(corners[1], corners[2]);
  for (int k = 0; k < 4; ++k) AddEdge(corners[k], corners[(k + 1) % 4]);

  if (minY >= LAST_ROW || maxY < 0) {
    EmptyFilledRows();
    return;
  }
  RecordDirtyRect(rect);
  SelectTexture(car);
  if (!carOutline) {
    FillSpans();
    return;
  }
  ForgetCarPixels(car);
  FillSpans(static_cast<uint8_t>(car));
  DrawnBox& box = drawnBoxes[car];
  box.drawn = true;
  box.left = std::clamp<int>(minX - SCREEN_X_BIAS, 0, SCREEN_WIDTH - 1);
  box.right = std::clamp<int>(maxX - SCREEN_X_BIAS, 0, SCREEN_WIDTH - 1);
  box.top = std::clamp<int>(minY, 0, LAST_ROW);
  box.bottom = std::clamp<int>(maxY, 0, LAST_ROW);
}

void DrawCarOutlines() {
  uint8_t* screen = Screen();
  for (int car = 1; car <= 2; ++car) {
    const DrawnBox& box = drawnBoxes[car];
    if (!box.drawn) continue;
    auto own = [car](int x, int y) {
      return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y <= LAST_ROW && carPixels[y * SCREEN_WIDTH + x] == car;
    };
    // Every pixel of no car beside one of this car's.
    for (int y = std::max(box.top - 1, 0); y <= std::min(box.bottom + 1, LAST_ROW); ++y) {
      for (int x = std::max(box.left - 1, 0); x <= std::min(box.right + 1, SCREEN_WIDTH - 1); ++x) {
        const int at = y * SCREEN_WIDTH + x;
        if (carPixels[at] != 0) continue;
        if (!own(x - 1, y) && !own(x + 1, y) && !own(x, y - 1) && !own(x, y + 1)) continue;
        outlineCovered.push_back({at, screen[at]});
        screen[at] = OUTLINE_COLOUR;
      }
    }
  }
  ForgetCarPixels(1);
  ForgetCarPixels(2);
}

void EraseCarOutlines() {
  uint8_t* screen = Screen();
  for (auto c = outlineCovered.rbegin(); c != outlineCovered.rend(); ++c) screen[c->offset] = c->byte;
  outlineCovered.clear();
}

void DrawGhostCar(int16_t x, int16_t y, int angle, int field, GhostPatch& patch) {
  patch.width = patch.height = 0;
  Corner corners[4];
  PlaceCorners(x, y, angle, corners);
  for (int k = 0; k < 4; ++k) AddEdge(corners[k], corners[(k + 1) % 4]);
  if (minY >= LAST_ROW || maxY < 0) {
    EmptyFilledRows();
    return;
  }
  // The bytes it covers, kept to be put back.
  patch.x = std::clamp<int>(minX - SCREEN_X_BIAS, 0, SCREEN_WIDTH - 1);
  patch.y = std::clamp<int>(minY, 0, LAST_ROW);
  const int right = std::clamp<int>(maxX - SCREEN_X_BIAS, 0, SCREEN_WIDTH - 1);
  const int bottom = std::clamp<int>(maxY, 0, LAST_ROW);
  patch.width = right - patch.x + 1;
  patch.height = bottom - patch.y + 1;
  patch.bytes.resize(static_cast<size_t>(patch.width) * static_cast<size_t>(patch.height));
  const uint8_t* screen = Screen();
  for (int row = 0; row < patch.height; ++row) {
    std::copy_n(screen + (patch.y + row) * SCREEN_WIDTH + patch.x, patch.width,
                patch.bytes.begin() + static_cast<long>(row) * patch.width);
  }
  texture = GhostTexture();
  textureBytesLeft = CAR_TEXTURE_BYTES;
  checkerField = field & 1;
  FillSpans();
  checkerField = EVERY_PIXEL;
}

void EraseGhostCar(const GhostPatch& patch) {
  uint8_t* screen = Screen();
  for (int row = 0; row < patch.height; ++row) {
    std::copy_n(patch.bytes.begin() + static_cast<long>(row) * patch.width, patch.width,
                screen + (patch.y + row) * SCREEN_WIDTH + patch.x);
  }
}

}  // namespace zelk::gfx
