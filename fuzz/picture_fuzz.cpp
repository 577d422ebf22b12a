// Picture files: the title picture and the graphics sheet of any content and
// any length, through a whole run of the program that shows them: the fade
// in, the scroller and status line, the help, options and hiscore screens
// drawn over the title, a race's start light from the sheet, the results
// on the title picture reloaded, the fade out.
//
// Bytes: a byte of choices (which files get the bytes, whether they are
// tiled over a whole picture or taken as the file exactly, which way
// through the program), then the picture's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dev/keyboard.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "gfx/buffers.h"

using namespace zelk;

namespace {

constexpr uint8_t TO_TITLE = 1;
constexpr uint8_t TO_SHEET = 2;
constexpr uint8_t AS_FILE = 4;  // else tiled over a whole picture
constexpr uint8_t RACE = 8;     // else the title's screens

// The file as the bytes make it: exactly them (any length, none at all
// included), or a whole picture tiled with them.
std::vector<uint8_t> PictureFile(const std::vector<uint8_t>& bytes, bool asFile) {
  if (asFile || bytes.empty()) return bytes;
  std::vector<uint8_t> picture(gfx::PICTURE_SIZE);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = bytes[i % bytes.size()];
  return picture;
}

// Sound off and on, help, hiscores, options, each left again.
uint64_t TitleScreens(fuzz::ScriptBuilder& script) {
  uint64_t f = fuzz::TITLE_SHOWN_FRAME;
  script.Tap(f, dev::KEY_KP_MINUS).Tap(f + 10, dev::KEY_KP_PLUS);
  f += 30;
  script.Tap(f, dev::KEY_F1).Tap(f + 10, dev::KEY_ESC);
  f += 20;
  script.Tap(f, dev::KEY_H).Tap(f + 10, dev::KEY_SPACE);
  f += 110;
  script.Tap(f, dev::KEY_F2).Tap(f + 10, dev::KEY_DOWN).Tap(f + 20, dev::KEY_ESC);
  return f + 40;
}

// The start light comes from the sheet; Esc gives the race up, and the
// results are drawn over the title picture loaded again.
uint64_t RaceAndResults(fuzz::ScriptBuilder& script) {
  uint64_t f = fuzz::TITLE_SHOWN_FRAME;
  script.Tap(f, dev::KEY_SPACE);
  f += fuzz::RACE_START_DELAY + 60;
  script.Tap(f, dev::KEY_ESC, 3);
  f += 120;
  script.Tap(f, dev::KEY_SPACE);
  return f + 60;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzBytes bytes(data, size);
  const uint8_t choices = bytes.Byte();
  const std::vector<uint8_t> file = PictureFile(bytes.Rest(), (choices & AS_FILE) != 0);

  fuzz::EnterWorkFolder();
  // The generated pictures stand in for the ones not fuzzed.
  std::vector<uint8_t> generated(gfx::PICTURE_SIZE);
  fuzz::ReadGameFile("ZELKburn.bin", generated.data(), generated.size());
  fuzz::WriteFile("ZELKburn.bin", (choices & TO_TITLE) ? file.data() : generated.data(),
                  (choices & TO_TITLE) ? file.size() : generated.size());
  fuzz::ReadGameFile("gfx.bin", generated.data(), generated.size());
  const bool toSheet = (choices & TO_SHEET) || !(choices & TO_TITLE);
  fuzz::WriteFile("gfx.bin", toSheet ? file.data() : generated.data(),
                  toSheet ? file.size() : generated.size());

  fuzz::ScriptBuilder script;
  const uint64_t end = (choices & RACE) ? RaceAndResults(script) : TitleScreens(script);
  script.Tap(end, dev::KEY_ESC);
  platform::MachineConfig config;
  config.input = script.Build();
  config.frameLimit = end + 100;
  config.seed = 3;
  fuzz::RunGame(std::move(config));
  return 0;
}
