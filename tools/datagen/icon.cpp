#include "icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/car_textures.h"
#include "source_file.h"

namespace zelk::datagen {
namespace {

struct Colour {
  double r = 0, g = 0, b = 0, a = 0;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

constexpr Colour GRASS_TOP{58, 122, 46, 1};
constexpr Colour GRASS_BOTTOM{34, 84, 30, 1};
constexpr Colour ASPHALT{64, 64, 72, 1};
constexpr Colour KERB_RED{200, 40, 36, 1};
constexpr Colour KERB_WHITE{236, 236, 236, 1};
constexpr Colour LINE{230, 230, 210, 1};
constexpr Colour SHADOW{0, 0, 0, 0.55};
constexpr Colour OUTLINE{16, 12, 12, 1};

// The bend: a ring round a centre beyond the bottom right corner.
constexpr double BEND_X = 1.12, BEND_Y = 1.12, BEND_RADIUS = 0.84, ROAD_HALF = 0.26;

// The car: along the bend at the icon's middle, pointing up and right.
constexpr double CAR_X = 0.53, CAR_Y = 0.53, CAR_LENGTH = 0.64;

bool InRoundedSquare(double x, double y, double radius) {
  const double dx = std::max({radius - x, x - (1 - radius), 0.0});
  const double dy = std::max({radius - y, y - (1 - radius), 0.0});
  return dx * dx + dy * dy <= radius * radius;
}

class IconPainter {
 public:
  IconPainter(int size, const std::array<Rgb, 256>& palette) : size_(size), palette_(palette) {
    // The car points along the bend's tangent at its place.
    const double radial = std::atan2(CAR_Y - BEND_Y, CAR_X - BEND_X);
    heading_ = radial + M_PI / 2;  // clockwise round the bend: up and to the right
    width_ = CAR_LENGTH * gfx::CAR_TEXTURE_ROWS / gfx::CAR_BITMAP_COLUMNS * 1.15;
  }

  Colour At(double x, double y) const {
    if (!InRoundedSquare(x, y, 0.17)) return {};
    Colour c = Ground(x, y);
    // A shadow below and right of the car, then a dark edge that keeps it
    // apart from the road at small sizes, then the car.
    if (InCar(x - 0.035, y - 0.045, 0.0)) c = Mix(c, {SHADOW.r, SHADOW.g, SHADOW.b, 1}, SHADOW.a);
    const double edge = 1.2 / size_;
    if (InCar(x, y, edge)) c = OUTLINE;
    if (const Colour* car = CarTexel(x, y)) c = *car;
    return c;
  }

 private:
  Colour Ground(double x, double y) const {
    Colour c = Mix(GRASS_TOP, GRASS_BOTTOM, y);
    const double d = std::hypot(x - BEND_X, y - BEND_Y) - BEND_RADIUS;  // across the road
    if (std::abs(d) > ROAD_HALF) return c;
    c = ASPHALT;
    // Kerbs along both edges, striped along the bend, where there are
    // pixels enough to show them.
    const double kerb = std::max(0.045, 1.5 / size_);
    const double along = std::atan2(y - BEND_Y, x - BEND_X) * BEND_RADIUS;
    if (std::abs(d) > ROAD_HALF - kerb) {
      const bool red = std::fmod(along * 14 + 100, 2.0) < 1.0;
      return size_ >= 32 ? (red ? KERB_RED : KERB_WHITE) : KERB_WHITE;
    }
    if (size_ >= 48 && std::abs(d) < 0.012 && std::fmod(along * 9 + 100, 2.0) < 1.0) return LINE;
    return c;
  }

  // The point in the car's own frame: along from the rear, across from the
  // left side, both 0..1 inside the car.
  void CarFrame(double x, double y, double& along, double& across) const {
    const double dx = x - CAR_X, dy = y - CAR_Y;
    const double c = std::cos(heading_), s = std::sin(heading_);
    along = (dx * c + dy * s) / CAR_LENGTH + 0.5;
    across = (-dx * s + dy * c) / width_ + 0.5;
  }

  bool InCar(double x, double y, double grow) const {
    double along = 0, across = 0;
    CarFrame(x, y, along, across);
    const double ga = grow / CAR_LENGTH, gc = grow / width_;
    if (along < -ga || along >= 1 + ga || across < -gc || across >= 1 + gc) return false;
    // Grown, the edge follows the car's outline: a texel near by is car.
    for (const double da : {-ga, 0.0, ga}) {
      for (const double dc : {-gc, 0.0, gc}) {
        if (Texel(along + da, across + dc) != gfx::TRANSPARENT_TEXEL) return true;
      }
    }
    return false;
  }

  uint8_t Texel(double along, double across) const {
    if (along < 0 || along >= 1 || across < 0 || across >= 1) return gfx::TRANSPARENT_TEXEL;
    const int u = static_cast<int>(along * gfx::CAR_BITMAP_COLUMNS);
    const int v = static_cast<int>(across * gfx::CAR_TEXTURE_ROWS);
    return gfx::carBitmaps[1][v][u];
  }

  const Colour* CarTexel(double x, double y) const {
    double along = 0, across = 0;
    CarFrame(x, y, along, across);
    const uint8_t t = Texel(along, across);
    if (t == gfx::TRANSPARENT_TEXEL) return nullptr;
    const Rgb& p = palette_[t];
    texel_ = {p.r * 255.0 / 63, p.g * 255.0 / 63, p.b * 255.0 / 63, 1};
    return &texel_;
  }

  int size_;
  const std::array<Rgb, 256>& palette_;
  double heading_ = 0;
  double width_ = 0;
  mutable Colour texel_;
};

}  // namespace

std::vector<uint8_t> PaintIcon(int size, const std::array<Rgb, 256>& palette) {
  const IconPainter painter(size, palette);
  // Each pixel the mean of a grid of samples: smooth edges at every size.
  const int grid = std::max(4, 128 / size);
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      Colour sum;
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          const Colour c = painter.At((px + (sx + 0.5) / grid) / size, (py + (sy + 0.5) / grid) / size);
          sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
        }
      }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      const double n = grid * grid;
      const double a = sum.a / n;
      const auto channel = [&](double v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      };
      out[0] = channel(a > 0 ? sum.r / sum.a : 0);
      out[1] = channel(a > 0 ? sum.g / sum.a : 0);
      out[2] = channel(a > 0 ? sum.b / sum.a : 0);
      out[3] = channel(a * 255);
    }
  }
  return rgba;
}

void WriteIcons(const std::filesystem::path& folder, const std::array<Rgb, 256>& palette) {
  std::filesystem::create_directories(folder);
  for (const int size : ICON_SIZES) {
    const std::vector<uint8_t> rgba = PaintIcon(size, palette);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    const std::string path = (folder / ("zelk-racing-" + std::to_string(size) + ".png")).string();
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
      throw DataError(path + ": cannot be written (" + image.message + ")");
    }
  }
}

}  // namespace zelk::datagen
