// A recording made in the window plays back headless to the same screens:
// keys pressed in the window are filed under the frame whose retrace first
// shows the game reading them, which is where the headless replay delivers
// them. The options menu, the track changed, a race started and driven.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "window_run.h"

namespace zelk::testing {
namespace {

struct Press {
  uint64_t counted;  // the counted title frame at which the key goes down
  SDL_Scancode key;
  uint64_t hold;
};

// The title from frame 80 on is counted: 20 is frame 99.
const Press PRESSES[] = {
    {20, SDL_SCANCODE_F2, 3},     {40, SDL_SCANCODE_DOWN, 3},   {55, SDL_SCANCODE_DOWN, 3},
    {70, SDL_SCANCODE_RETURN, 3}, {90, SDL_SCANCODE_ESCAPE, 3}, {110, SDL_SCANCODE_SPACE, 3},
    {520, SDL_SCANCODE_A, 80},    {540, SDL_SCANCODE_F, 20},    {575, SDL_SCANCODE_S, 4},
};
constexpr uint64_t END_AT = 620;
constexpr uint64_t FIRST_COUNTED_FRAME = 80;

std::vector<uint8_t> ReadFrameDump(const std::filesystem::path& dir, uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.bin", static_cast<unsigned long long>(frame));
  std::ifstream in(dir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PressKeys(WindowRun& run) {
  for (const Press& p : PRESSES) {
    if (run.counted == p.counted) PushKey(p.key, true);
    if (run.counted == p.counted + p.hold) PushKey(p.key, false);
  }
}

class RecordTest : public WindowTest {};

TEST_F(RecordTest, AWindowRecordingReplayedHeadlessGivesTheWindowsFrames) {
  WindowRun run;
  run.endAt = END_AT;
  run.onFrame = &PressKeys;
  const uint64_t first = FIRST_COUNTED_FRAME + PRESSES[0].counted - 2;
  const uint64_t last = FIRST_COUNTED_FRAME + END_AT - 2;
  for (uint64_t f = first; f <= last; ++f) run.dumpFrames.push_back(f);
  std::string record;
  ASSERT_EQ(Play(run, false, "", &record), 0);

  // A key pushed at a counted frame is seen at the next retrace.
  for (const Press& p : PRESSES) {
    const uint64_t frame = FIRST_COUNTED_FRAME + p.counted;
    EXPECT_NE(record.find(std::to_string(frame) + " down "), std::string::npos) << "frame " << frame << "\n"
                                                                                  << record;
  }

  const std::filesystem::path played = dir_.Path() / "played";
  std::filesystem::create_directories(played);
  std::string output;
  ASSERT_EQ(RunHeadless("--seed 1 --input record --frames " + std::to_string(last + 1) + " --dump-frames " +
                            std::to_string(first) + "-" + std::to_string(last) + " --dump-dir played",
                        dir_.Path(), &output),
            0)
      << output;
  int differing = 0;
  for (uint64_t f = first; f <= last; ++f) {
    const auto window = ReadFrameDump(dir_.Path(), f);
    const auto headless = ReadFrameDump(played, f);
    ASSERT_EQ(window.size(), 64768u) << "frame " << f;
    if (window != headless && differing++ < 5) ADD_FAILURE() << "frame " << f << " differs";
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zelk::testing
