// Races against the computer and what races leave behind, in the headless
// binary: the results file beside the results screens, the options' starting
// values from the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "headless_fixture.h"
#include "results_screens.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::Script;

constexpr uint64_t SPACE_FRAME = 100;
constexpr uint64_t RACE_FRAMES = 7000;  // a three-lap race with room to spare

class RivalsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.CopyGameData(); }
  fs::path At(const std::string& name) const { return dir_.Path() / name; }

  // Runs the game to the frame limit with `args`; returns its exit status.
  int Run(const std::string& args, std::string* output = nullptr) {
    return testing::RunHeadless("--seed 77 " + args, dir_.Path(), output);
  }
  std::vector<Json> ResultLines(const std::string& name) {
    std::ifstream in(At(name));
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
  }
  std::vector<uint8_t> Dump(const std::string& tag, uint64_t frame) {
    return testing::ReadDump(At(tag + "-dumps"), frame);
  }
  // Plays `script` for `frames` frames, dumping `dumps` into tag-dumps.
  void Play(const Script& script, const std::string& tag, uint64_t frames, const std::vector<uint64_t>& dumps,
            const std::string& args) {
    script.Write(At(tag + ".in"));
    fs::create_directories(At(tag + "-dumps"));
    std::string list;
    for (uint64_t f : dumps) list += (list.empty() ? "" : ",") + std::to_string(f);
    std::string output;
    ASSERT_EQ(Run("--input " + tag + ".in --frames " + std::to_string(frames) + " --dump-dir " + tag +
                      "-dumps --dump-frames " + list + " " + args,
                  &output),
              0)
        << output;
  }

  testing::TempDir dir_;
};

// Seconds as the results screen shows them ("30.90").
std::string Shown(const Json& seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds.get<double>());
  return text;
}

TEST_F(RivalsEndToEndTest, ResultsLinesMatchTheResultsScreen) {
  Script script;
  script.Tap(SPACE_FRAME, "SPACE");
  Play(script, "race", RACE_FRAMES, {RACE_FRAMES - 1}, "--autopilot --results results.jsonl");
  const std::vector<Json> lines = ResultLines("results.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  const Json& line = lines[0];
  EXPECT_EQ(line["track"], 1);
  EXPECT_EQ(line["laps"], 3);
  EXPECT_EQ(line["players"], 1);
  EXPECT_EQ(line["rival"], "off");
  EXPECT_EQ(line["given_up"], false);
  EXPECT_EQ(line["winner"], 1);
  ASSERT_EQ(line["cars"].size(), 1u);
  const Json& car = line["cars"][0];
  EXPECT_EQ(car["car"], 1);
  EXPECT_EQ(car["driver"], "autopilot");
  EXPECT_EQ(car["finished"], true);
  ASSERT_EQ(car["laps"].size(), 3u);
  // The keys in the order the line is written.
  std::ifstream in(At("results.jsonl"));
  std::string text;
  std::getline(in, text);
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"track", "laps", "players", "rival", "given_up", "winner", "cars"}));

  const testing::StatisticsScreen screen = testing::ReadStatistics(Dump("race", RACE_FRAMES - 1));
  ASSERT_EQ(screen.heading, "RACE STATISTICS...");
  EXPECT_EQ(Shown(car["time"]), screen.values[0]);
  EXPECT_EQ(Shown(car["best"]), screen.values[1]);
  // The laps add up to the race time (lap 1 runs from the start), and the
  // worst of them is the screen's.
  long sum = 0, worst = 0;
  for (const Json& lap : car["laps"]) {
    sum += testing::Ticks(Shown(lap));
    worst = std::max(worst, testing::Ticks(Shown(lap)));
  }
  EXPECT_EQ(sum, testing::Ticks(screen.values[0]));
  EXPECT_EQ(worst, testing::Ticks(screen.values[2]));
}

TEST_F(RivalsEndToEndTest, AGivenUpRaceIsALineToo) {
  std::ofstream(At("results.jsonl")) << "{\"kept\":true}\n";  // lines are appended
  Script script;
  script.Tap(SPACE_FRAME, "SPACE").Tap(SPACE_FRAME + 64 + 330 + 300, "ESC");
  Play(script, "skip", 2000, {1999}, "--autopilot --results results.jsonl");
  const std::vector<Json> lines = ResultLines("results.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["kept"], true);
  const Json& line = lines[1];
  EXPECT_EQ(line["given_up"], true);
  EXPECT_EQ(line["winner"], 0);
  const Json& car = line["cars"][0];
  EXPECT_EQ(car["finished"], false);
  EXPECT_TRUE(car["time"].is_null());
  EXPECT_TRUE(car["laps"].empty());
  EXPECT_TRUE(car["best"].is_null());
  EXPECT_EQ(testing::ReadText(Dump("skip", 1999).data(), 110, 70, 247, 15), "RACE SKIPPED...");
}

TEST_F(RivalsEndToEndTest, AResultsFileThatCannotBeWrittenStopsTheStart) {
  fs::create_directories(At("folder"));
  for (const std::string& path : {std::string("folder"), std::string("missing/results.jsonl")}) {
    std::string output;
    EXPECT_EQ(Run("--frames 100 --results " + path, &output), 2) << output;
    EXPECT_NE(output.find("zelk: cannot write the results file '" + path + "': "), std::string::npos)
        << output;
    // Nothing else ran: no hiscore table was made.
    EXPECT_FALSE(fs::exists(At("hiscore1.dat")));
  }
}

}  // namespace
}  // namespace zelk
