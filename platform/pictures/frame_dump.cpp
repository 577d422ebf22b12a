/*
 * Turns a palette screen into RGB and saves it as a PNG, then saves the raw screen and palette
 * beside it. Each file is written under a temporary name and renamed once complete. The PNG is
 * published first, so a failure in the raw file still leaves the new PNG in place.
 */
#include "platform/pictures/frame_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/quote.h"
#include "platform/pc/hardware.h"
#include "platform/pictures/png_writer.h"

namespace zelk::platform {

void ScreenToRgb(const uint8_t* screen, const uint8_t* palette, uint8_t* rgb) {
  for (int i = 0; i < SCREEN_BYTES; ++i) {
    // Each palette entry takes three bytes: pixel value 5 reads bytes 15 to 17.
    const uint8_t* entry = palette + 3 * screen[i];
    rgb[3 * i + 0] = Level8(entry[0]);
    rgb[3 * i + 1] = Level8(entry[1]);
    rgb[3 * i + 2] = Level8(entry[2]);
  }
}

namespace {

// While it is written a dump has this after its name.
constexpr const char* PART_SUFFIX = ".part";

// The file written as `part` takes its name, or goes.
bool Publish(const std::string& part, const std::string& name, std::string* why) {
  if (std::rename(part.c_str(), name.c_str()) == 0) return true;
  *why = std::strerror(errno);
  // The reason is taken from errno before this call, which may change it.
  std::remove(part.c_str());
  return false;
}

}  // namespace

bool WriteFrameDump(const std::string& dir, uint64_t frame, const uint8_t* screen, const uint8_t* palette,
                    std::string* problem) {
  // Six digits is a minimum: frame 42 gives "frame-000042", and the longest 64-bit number still
  // fits.
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu", static_cast<unsigned long long>(frame));
  const std::string base = dir + "/" + name;
  std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_BYTES) * 3);
  ScreenToRgb(screen, palette, rgb.data());
  const std::string png = base + ".png";
  std::string why;
  if (!WritePng(png + PART_SUFFIX, SCREEN_WIDTH, SCREEN_HEIGHT, rgb.data(), &why) ||
      !Publish(png + PART_SUFFIX, png, &why)) {
    *problem = "cannot write the frame dump " + QuoteName(png) + ": " + why;
    return false;
  }
  const std::string bin = base + ".bin";
  const std::string part = bin + PART_SUFFIX;
  FILE* file = nullptr;
  const int openError = OpenFileToWrite(part, false, file);
  // Puts the open's error where the shared message below looks for it.
  errno = openError;
  bool ok = file != nullptr;
  if (ok) {
    ok = std::fwrite(screen, 1, SCREEN_BYTES, file) == SCREEN_BYTES &&
         std::fwrite(palette, 1, PALETTE_BYTES, file) == PALETTE_BYTES;
    // fclose stands first so the file is closed even after a short write; its own failure counts
    // too, since buffered bytes may only go out here.
    ok = std::fclose(file) == 0 && ok;
  }
  if (!ok) {
    *problem =
        "cannot write the frame dump " + QuoteName(bin) + ": " + std::strerror(errno != 0 ? errno : EIO);
    std::remove(part.c_str());
    return false;
  }
  if (!Publish(part, bin, &why)) {
    *problem = "cannot write the frame dump " + QuoteName(bin) + ": " + why;
    return false;
  }
  return true;
}

}  // namespace zelk::platform
