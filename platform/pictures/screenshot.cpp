/*
 * Saves one screen as two PNG pictures, the plain 320x200 one and one scaled by a FrameScaler into
 * memory. The caller passes a folder and a stamp to WriteScreenshot, which settles the picture's
 * size, finds unused names, then converts and writes each picture in turn. The ScreenshotFiles it
 * returns hold bare file names without the folder, and ScreenshotMessage builds its line from
 * them.
 */
#include "platform/pictures/screenshot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/pictures/frame_dump.h"
#include "platform/pictures/frame_scaler.h"
#include "platform/pictures/png_writer.h"

namespace zelk::platform {
namespace {

constexpr int FALLBACK_WIDTH = 1280;

std::string SizeName(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The first "<stamp>[-n]-" whose two files are both new.
std::string FreeBase(const std::string& dir, const std::string& stamp, const std::string& shownSize) {
  namespace fs = std::filesystem;
  // The stamp counts whole seconds, so two shots within one second collide. The second gets "-2"
  // even if the window's size changed in between, because its 320x200 name is taken.
  for (int n = 1;; ++n) {
    std::string base = stamp + (n == 1 ? "" : "-" + std::to_string(n)) + "-";
    if (!fs::exists(fs::path(dir) / (base + "320x200.png")) &&
        !fs::exists(fs::path(dir) / (base + shownSize + ".png"))) {
      return base;
    }
  }
}

// The screen drawn as the window draws it, into w x h pixels of 8-bit RGB.
std::vector<uint8_t> ShownRgb(const uint8_t* screen, const uint8_t* palette, int w, int h,
                              bool squarePixels) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  // The scaler holds a whole copy of the screen, which this keeps off the stack.
  auto scaler = std::make_unique<FrameScaler>();
  // Rows are packed without gaps, four bytes a pixel. The default PixelLayout puts red at bit 16,
  // green at 8 and blue at 0, which the shifts below rely on.
  scaler->SetTarget(pixels.data(), w * 4, w, h, PixelLayout{}, squarePixels);
  // A new scaler starts with a full redraw pending, so one Update fills every pixel and its
  // rectangles can be ignored.
  scaler->Update(screen, palette);
  std::vector<uint8_t> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The cast keeps the low byte of the shifted value: 0x00FF8040 becomes FF, 80, 40.
    rgb[3 * i + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  return rgb;
}

}  // namespace

std::string ScreenshotFolder(const std::string& userData) {
  return userData.empty() ? "screenshots" : (std::filesystem::path(userData) / "screenshots").string();
}

std::string ScreenshotStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // Fills our own struct rather than the static one that localtime shares between callers.
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "zelk-%Y%m%d-%H%M%S", &local);
  return stamp;
}

std::optional<ScreenshotFiles> WriteScreenshot(const std::string& dir, const std::string& stamp,
                                               const uint8_t* screen, const uint8_t* palette, int shownWidth,
                                               int shownHeight, bool squarePixels) {
  ScreenshotFiles files;
  if (shownWidth < SCREEN_WIDTH || shownHeight <= 0) {
    shownWidth = FALLBACK_WIDTH;
    // A square box is limited by its width in both shapes, so this gives 1280x960 at 4:3 and
    // 1280x800 with square pixels.
    shownHeight = Letterbox(FALLBACK_WIDTH, FALLBACK_WIDTH, squarePixels).h;
  }
  // Exactly the picture, whatever shape the size asked for.
  const PixelRect view = Letterbox(shownWidth, shownHeight, squarePixels);
  // The size of the picture without its borders: 1920x1080 at 4:3 becomes 1440x1080, and that is
  // what the file name and the message say.
  files.shownWidth = view.w;
  files.shownHeight = view.h;
  const std::string base = FreeBase(dir, stamp, SizeName(view.w, view.h));
  files.screen = base + "320x200.png";
  files.shown = base + SizeName(view.w, view.h) + ".png";

  std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_BYTES) * 3);
  ScreenToRgb(screen, palette, rgb.data());
  if (!WritePng((std::filesystem::path(dir) / files.screen).string(), SCREEN_WIDTH, SCREEN_HEIGHT,
                rgb.data())) {
    return std::nullopt;
  }
  const std::vector<uint8_t> shown = ShownRgb(screen, palette, view.w, view.h, squarePixels);
  if (!WritePng((std::filesystem::path(dir) / files.shown).string(), view.w, view.h, shown.data())) {
    return std::nullopt;
  }
  return files;
}

std::string ScreenshotMessage(const ScreenshotFiles& files) {
  return "zelk: screenshot saved as " + files.screen + " (320x200) and " + files.shown + " (" +
         SizeName(files.shownWidth, files.shownHeight) + ", as the window shows it)";
}

}  // namespace zelk::platform
