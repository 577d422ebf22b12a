// The demo on the title screen, in the headless binary: it waits 30 seconds
// without a key and leaves the title's frames alone until then, races two
// rivals, ends at once on any key (Esc included) back to the title as it
// was, writes nothing, and goes round the tracks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "headless_fixture.h"
#include "platform/run/input_script.h"
#include "race/race_session.h"
#include "screen_reader.h"
#include "shell/startup.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::Script;

// The title has faded in by frame 65; 2,103 passes later (30 s) the demo
// starts, its track black at once and fading in.
constexpr uint64_t DEMO_START = 2168;
constexpr uint64_t RACING = DEMO_START + 64 + 330;  // after the countdown

// A dump's palette (behind its 64,000 screen bytes) all black.
bool Black(const std::vector<uint8_t>& dump) {
  if (dump.size() != 64000 + 768) return false;
  for (size_t i = 64000; i < dump.size(); ++i) {
    if (dump[i] != 0) return false;
  }
  return true;
}

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.CopyGameData(); }
  fs::path At(const std::string& name) const { return dir_.Path() / name; }

  // Runs to `frames` with `script`, dumping `dumps` into tag-dumps.
  std::string Play(const Script& script, const std::string& tag, uint64_t frames,
                   const std::vector<uint64_t>& dumps, const std::string& args = "") {
    script.Write(At(tag + ".in"));
    fs::create_directories(At(tag + "-dumps"));
    std::string list;
    for (uint64_t f : dumps) list += (list.empty() ? "" : ",") + std::to_string(f);
    std::string output;
    EXPECT_EQ(testing::RunHeadless("--seed 9 --input " + tag + ".in --frames " + std::to_string(frames) +
                                       " --dump-dir " + tag + "-dumps --dump-frames " + list + " " + args,
                                   dir_.Path(), &output),
              0)
        << output;
    return output;
  }
  std::vector<uint8_t> Dump(const std::string& tag, uint64_t frame) {
    return testing::ReadDump(At(tag + "-dumps"), frame);
  }
  // The picture above the scroller strip (rows 0..190) of a dump.
  std::vector<uint8_t> Picture(const std::string& tag, uint64_t frame) {
    std::vector<uint8_t> d = Dump(tag, frame);
    d.resize(191 * 320);
    return d;
  }

  testing::TempDir dir_;
};

TEST_F(DemoTest, StartsAfterThirtySecondsAndRacesTwoRivals) {
  std::vector<uint64_t> frames;
  for (uint64_t f = DEMO_START - 40; f <= DEMO_START + 1; ++f) frames.push_back(f);
  for (uint64_t f : {RACING + 200, RACING + 201, RACING + 1500}) frames.push_back(f);
  Play(Script(), "demo", RACING + 1600, frames);
  Play(Script(), "none", RACING + 1600, frames, "--no-demo");
  // The title's frames as they are without a demo, to the last one.
  for (uint64_t f = DEMO_START - 40; f < DEMO_START; ++f) {
    ASSERT_EQ(Dump("demo", f), Dump("none", f)) << "frame " << f;
  }
  EXPECT_NE(Dump("demo", DEMO_START), Dump("none", DEMO_START));
  EXPECT_TRUE(Black(Dump("demo", DEMO_START))) << "the screen goes black at once";
  // A race with both cars in it: the display shows two cars' laps, the cars
  // move, and the title without a demo goes on.
  const std::vector<uint8_t> racing = Dump("demo", RACING + 200);
  EXPECT_EQ(testing::ReadText(racing.data(), 0, 192, 15, 6), "LAP: /");
  EXPECT_EQ(testing::ReadText(racing.data(), 265, 192, 15, 6), "LAP: /");
  EXPECT_NE(racing, Dump("demo", RACING + 201));
  const std::vector<uint8_t> later = Dump("demo", RACING + 1500);
  EXPECT_GT(std::atoi(testing::ReadText(later.data(), 88, 192, 9, 3).c_str()), 20);
  EXPECT_GT(std::atoi(testing::ReadText(later.data(), 238, 192, 9, 3).c_str()), 20);
  EXPECT_EQ(Picture("none", RACING + 1500), Picture("none", DEMO_START - 1));
}

// A key during the track's fade, the countdown or the race ends the demo at
// once: the title fades in again and the scroller goes on; the key does
// nothing more, Esc included.
TEST_F(DemoTest, AnyKeyEndsItAtOnce) {
  Play(Script(), "title", 200, {199}, "--no-demo");
  struct Case {
    uint64_t at;
    const char* key;
  };
  const Case cases[] = {{DEMO_START + 30, "Q"}, {DEMO_START + 200, "ESC"}, {RACING + 600, "SPACE"}};
  for (const Case& c : cases) {
    const std::string tag = std::string("key") + c.key;
    Script script;
    script.Tap(c.at, c.key);
    // Black at once, the title faded in 64 frames later, then two frames of
    // the scroller moving on.
    Play(script, tag, c.at + 200, {c.at + 1, c.at + 66, c.at + 100, c.at + 101, c.at + 190});
    EXPECT_TRUE(Black(Dump(tag, c.at + 1))) << c.key;
    EXPECT_EQ(Picture(tag, c.at + 66), Picture("title", 199)) << c.key;
    EXPECT_EQ(Picture(tag, c.at + 190), Picture("title", 199)) << c.key << ": the title stays";
    EXPECT_NE(Dump(tag, c.at + 100), Dump(tag, c.at + 101)) << c.key << ": the scroller moves";
  }
}

// A demo race that runs to its end goes back to the title by itself; it
// leaves no results line and no hiscore entry, and the next demo races on
// the next track.
TEST_F(DemoTest, WritesNothingAndGoesRoundTheTracks) {
  std::ofstream(At("results.jsonl")).close();
  Play(Script(), "warm", 100, {99}, "--results results.jsonl");
  const std::vector<uint8_t> table = testing::ReadBytes(At("hiscore1.dat"));
  ASSERT_EQ(table.size(), 2620u);
  // Three laps of two rivals and their roll to a stop take under 45 s.
  const uint64_t back = RACING + 45 * 70;
  Play(Script(), "round", back + 2200 + 70, {RACING + 10, back, DEMO_START - 1, back + 2103 + 64 + 100},
       "--results results.jsonl");
  EXPECT_EQ(testing::ReadString(At("results.jsonl")), "");
  EXPECT_EQ(testing::ReadBytes(At("hiscore1.dat")), table);
  EXPECT_EQ(Picture("round", back), Picture("round", DEMO_START - 1)) << "back on the title";
  // Track 1 for the first demo, then track 2: the second race's picture is
  // another one.
  const std::vector<uint8_t> first = Picture("round", RACING + 10);
  const std::vector<uint8_t> second = Picture("round", back + 2103 + 64 + 100);
  std::vector<uint8_t> track1(first.begin(), first.begin() + 160 * 320);
  std::vector<uint8_t> track2(second.begin(), second.begin() + 160 * 320);
  EXPECT_NE(track1, track2);
}

// Counts the racing frames a session sees.
struct FrameCounter : race::RaceSession {
  void FrameDone(race::RaceState&, uint32_t, const race::CarInput[3]) override { ++frames; }
  uint32_t frames = 0;
};

// No session (a replay being written, a ghost, the network) follows a demo
// race; it follows the player's race after it as ever.
TEST_F(DemoTest, NoSessionFollowsADemo) {
  auto run = [](const std::string& script, uint64_t frames) {
    platform::MachineConfig config = testing::QuietConfig();
    config.input = platform::ParseInputScript(script, "demo");
    config.frameLimit = frames;
    platform::HeadlessMachine machine(config, testing::NoWatchdog());
    FrameCounter counter;
    race::AddRaceSession(&counter);
    shell::RunProgramOn(machine);
    race::RemoveRaceSession(&counter);
    return counter.frames;
  };
  EXPECT_EQ(run("", RACING + 300), 0u);
  EXPECT_GT(
      run(std::to_string(RACING + 400) + " down SPACE\n" + std::to_string(RACING + 403) + " up SPACE\n" +
              std::to_string(RACING + 600) + " down SPACE\n" + std::to_string(RACING + 603) + " up SPACE\n",
          RACING + 600 + 64 + 330 + 200),
      150u);
}

}  // namespace
}  // namespace zelk
