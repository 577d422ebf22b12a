// F12's screenshots: the 320x200 screen in its true colours, and beside it
// the picture as the window shows it (4:3, or 8:5 with square pixels,
// nearest neighbour), both as PNG files with a time-stamped name.
#pragma once

#include <optional>
#include <string>

namespace zelk::platform {

struct ScreenshotFiles {
  std::string screen;  // <stamp>-320x200.png
  std::string shown;   // <stamp>-WxH.png
  int shownWidth = 0;
  int shownHeight = 0;
};

// F12's folder: "screenshots" beside the hiscore tables (in the user's data
// folder, or the current one when that is empty), made when first needed.
std::string ScreenshotFolder(const std::string& userData);

// "zelk-YYYYMMDD-HHMMSS" in local time.
std::string ScreenshotStamp();

// Writes both pictures into `dir` (a "-2", "-3" ... after the stamp when
// files of that name are there already). `shownWidth` x `shownHeight` is the
// size of the picture in the window; below 320 pixels across (no window, or
// a tiny one) it is 1280 wide. Nothing when a file cannot be written.
std::optional<ScreenshotFiles> WriteScreenshot(const std::string& dir, const std::string& stamp,
                                               const uint8_t* screen, const uint8_t* palette, int shownWidth,
                                               int shownHeight, bool squarePixels);

// The line that tells the player, without its newline.
std::string ScreenshotMessage(const ScreenshotFiles& files);

}  // namespace zelk::platform
