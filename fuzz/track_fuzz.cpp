// Track files: any track data (start positions, the finish line and the
// checkpoints, their count, of any value), any picture and palette, and
// files of any length, each driven through a race with keys made from the
// same bytes.
//
// Bytes: 46 of track data; a byte of choices (two players, no skid marks,
// the autopilot, a short or a long file); a length word; then key bytes up
// to a zero; the rest is tiled over the picture and its palette (none left:
// the generated track's own picture).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dev/keyboard.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "gfx/buffers.h"

using namespace zelk;

namespace {

constexpr uint8_t TWO_PLAYERS = 1;
constexpr uint8_t NO_SKID_MARKS = 2;
constexpr uint8_t AUTOPILOT = 4 | 32;  // both bits: the planning is slow
constexpr uint8_t SHORT_FILE = 8;
constexpr uint8_t LONG_FILE = 16;
constexpr size_t MAX_KEY_BYTES = 200;
constexpr uint64_t RACE_FRAMES = 500;

// Both players' driving keys and the race's sound keys.
constexpr uint8_t RACE_KEYS[] = {
    dev::KEY_S,     dev::KEY_F,    dev::KEY_A,   dev::KEY_Z,    dev::KEY_X,       dev::KEY_LEFT,
    dev::KEY_RIGHT, dev::KEY_CTRL, dev::KEY_ALT, dev::KEY_DOWN, dev::KEY_KP_PLUS, dev::KEY_KP_MINUS,
};
constexpr size_t RACE_KEY_COUNT = sizeof RACE_KEYS;

std::vector<uint8_t> TrackFile(const std::vector<uint8_t>& trackData, const std::vector<uint8_t>& picture) {
  std::vector<uint8_t> file(gfx::TRACK_FILE_SIZE);
  if (picture.empty()) {
    fuzz::ReadGameFile("bana1.lev", file.data(), gfx::TRACK_DATA_OFFSET);
  } else {
    for (size_t i = 0; i < gfx::TRACK_DATA_OFFSET; ++i) file[i] = picture[i % picture.size()];
  }
  std::memcpy(file.data() + gfx::TRACK_DATA_OFFSET, trackData.data(), trackData.size());
  return file;
}

// F2, then Enter on the lines to change, then Esc: the options menu's
// cursor starts on SOUND and moves a line for each press of Down.
uint64_t SetOptions(fuzz::ScriptBuilder& script, uint8_t choices) {
  if ((choices & (TWO_PLAYERS | NO_SKID_MARKS)) == 0) return fuzz::TITLE_SHOWN_FRAME;
  uint64_t f = fuzz::TITLE_SHOWN_FRAME;
  script.Tap(f, dev::KEY_F2);
  f += 10;
  const int lakrisLine = 1;
  const int playersLine = 4;
  int line = 0;
  for (int target : {lakrisLine, playersLine}) {
    const bool wanted = target == lakrisLine ? (choices & NO_SKID_MARKS) : (choices & TWO_PLAYERS);
    if (!wanted) continue;
    for (; line < target; ++line, f += 6) script.Tap(f, dev::KEY_DOWN);
    script.Tap(f, dev::KEY_ENTER);
    f += 6;
  }
  script.Tap(f, dev::KEY_ESC);
  return f + 10;
}

// A key byte toggles one of the race keys after a pause of 0..20 frames.
void RaceKeys(fuzz::ScriptBuilder& script, const std::vector<uint8_t>& keyBytes, uint64_t from) {
  bool held[RACE_KEY_COUNT] = {};
  uint64_t f = from;
  for (uint8_t b : keyBytes) {
    f += (b / RACE_KEY_COUNT) % 21;
    const size_t k = b % RACE_KEY_COUNT;
    held[k] ? script.Up(f, RACE_KEYS[k]) : script.Down(f, RACE_KEYS[k]);
    held[k] = !held[k];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzBytes bytes(data, size);
  std::vector<uint8_t> trackData = bytes.Take(46);
  trackData.resize(46);
  const uint8_t choices = bytes.Byte();
  const uint16_t length = bytes.Word();
  std::vector<uint8_t> keyBytes;
  while (bytes.Left() > 0 && keyBytes.size() < MAX_KEY_BYTES) {
    const uint8_t b = bytes.Byte();
    if (b == 0) break;
    keyBytes.push_back(b);
  }
  std::vector<uint8_t> file = TrackFile(trackData, bytes.Rest());
  if (choices & SHORT_FILE) {
    file.resize(length % gfx::TRACK_FILE_SIZE);
  } else if (choices & LONG_FILE) {
    file.resize(file.size() + 1 + length % 4096, 0xA5);
  }

  fuzz::EnterWorkFolder();
  fuzz::WriteFile("bana1.lev", file.data(), file.size());
  fuzz::ScriptBuilder script;
  const uint64_t space = SetOptions(script, choices);
  script.Tap(space, dev::KEY_SPACE);
  const uint64_t raceStart = space + fuzz::RACE_START_DELAY;
  RaceKeys(script, keyBytes, raceStart - 100);
  // Esc gives the race up (a short track file's message waits for a key
  // too); Space leaves the results and Esc the title.
  const uint64_t end = raceStart + RACE_FRAMES;
  script.Tap(end, dev::KEY_ESC, 3);
  script.Tap(end + 120, dev::KEY_SPACE);
  script.Tap(end + 200, dev::KEY_ESC);

  platform::MachineConfig config;
  config.input = script.Build();
  config.frameLimit = end + 300;
  config.seed = 7;
  fuzz::RunGame(std::move(config), (choices & AUTOPILOT) == AUTOPILOT);
  return 0;
}
