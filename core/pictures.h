// Picture files (320x200 pixels, then a 768-byte 6-bit palette) and track
// files, read from the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::core {

// Returns only on success; a missing file ends the program.
void LoadPicture(const std::string& name, uint8_t* buffer);
// Black at once, the picture to the screen, then a fade-in to its palette.
void ShowPicture(const uint8_t* buffer);
// The whole track file into BackgroundBuffer.
void LoadTrack(const std::string& name);

// The track file `name` of the data folder, all its bytes; false if it
// cannot be read or is short.
bool ReadTrackFile(const std::string& name, std::vector<uint8_t>& bytes);

// The CRC-32 of a track file's bytes: how replays and online games know
// that two tracks are the same file.
uint32_t TrackCrc(const uint8_t* bytes, size_t size);
// The track loaded into BackgroundBuffer, all of the file's bytes.
uint32_t LoadedTrackCrc();

}  // namespace zelk::core
