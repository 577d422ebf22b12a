#include "core/pictures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/fatal.h"
#include "core/status_line.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "platform/checksum/crc32.h"
#include "platform/faces/host.h"
#include "platform/files/files.h"

namespace zelk::core {
namespace {

// Reads up to `size` bytes from the start of the file; -1 if it cannot be
// read (a FIFO or a device in its place is not), else the number of bytes
// read.
long ReadFileStart(const std::string& name, uint8_t* buffer, size_t size) {
  std::vector<uint8_t> bytes;
  if (platform::ReadFileBytes(name, size, bytes) != 0) return -1;
  std::copy(bytes.begin(), bytes.end(), buffer);
  return static_cast<long>(bytes.size());
}

}  // namespace

void LoadPicture(const std::string& fileName, uint8_t* buffer) {
  // In the data folder; in the current folder the name stays as it is.
  const std::string name = platform::ThePaths().DataFile(fileName);
  const long got = ReadFileStart(name, buffer, gfx::PICTURE_SIZE);
  if (got < 0) FatalExit("Can't find file '" + name + "'", 1);
  if (got < gfx::PICTURE_SIZE) {
    FatalExit("Bad picture file '" + name + "': it has " + std::to_string(got) + " bytes, a picture has " +
                  std::to_string(gfx::PICTURE_SIZE),
              1);
  }
}

void ShowPicture(const uint8_t* buffer) {
  std::memset(gfx::shownPalette, 0, sizeof gfx::shownPalette);
  gfx::SetPalette(gfx::shownPalette);
  std::memcpy(gfx::shownPalette, buffer + gfx::PALETTE_OFFSET, sizeof gfx::shownPalette);
  gfx::CopyRect(buffer, 0, 0, 0, 0, gfx::SCREEN_WIDTH, gfx::SCREEN_HEIGHT);
  gfx::FadeIn(gfx::shownPalette);
}

void LoadTrack(const std::string& fileName) {
  const std::string name = platform::ThePaths().DataFile(fileName);
  // Read into a scratch copy first, so a short file never leaves half a
  // track behind in the background buffer.
  static uint8_t scratch[gfx::TRACK_FILE_SIZE];
  const long got = ReadFileStart(name, scratch, gfx::TRACK_FILE_SIZE);
  if (got == gfx::TRACK_FILE_SIZE) {
    std::memcpy(gfx::BackgroundBuffer, scratch, gfx::TRACK_FILE_SIZE);
    return;
  }
  ShowStatus("ERROR! CAN'T FIND TRACKFILE", 248);
  dev::ClearKeys();
  dev::WaitForAnyKeyPress();
  if (got < 0) FatalExit("Can't find TRACKFILE", 1);
  FatalExit("Can't find TRACKFILE\n'" + name + "' has " + std::to_string(got) + " bytes, a track file has " +
                std::to_string(gfx::TRACK_FILE_SIZE),
            1);
}

bool ReadTrackFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
  bytes.assign(gfx::TRACK_FILE_SIZE, 0);
  return ReadFileStart(platform::ThePaths().DataFile(fileName), bytes.data(), bytes.size()) ==
         gfx::TRACK_FILE_SIZE;
}

uint32_t TrackCrc(const uint8_t* bytes, size_t size) { return platform::Crc32(bytes, size); }

uint32_t LoadedTrackCrc() { return TrackCrc(gfx::BackgroundBuffer, gfx::TRACK_FILE_SIZE); }

}  // namespace zelk::core
