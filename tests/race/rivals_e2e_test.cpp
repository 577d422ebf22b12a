// Races against the computer and what races leave behind, in the headless
// binary: the results file beside the results screens, the options' starting
// values from the command line.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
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

// The most a file may hold while one is alive, for this process and the
// games it starts: a write past it fails (EFBIG) as on a full disk, the
// signal that would end the writer ignored.
constexpr size_t FULL_FILE_BYTES = 1 << 20;
class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::Script;

constexpr uint64_t SPACE_FRAME = 100;
constexpr uint64_t RACE_FRAMES = 7000;  // a three-lap race with room to spare
// Where a three-lap race's results screen is looked for.
constexpr uint64_t RESULTS_FROM = 2300;
constexpr uint64_t RESULTS_STEP = 100;

struct Level {
  const char* word;  // as --rival and the results file say it
  const char* name;  // as the results screen says it
  double low, high;  // its band: best lap over the autopilot's
};
constexpr Level LEVELS[] = {
    {"rookie", "ROOKIE", 1.12, 1.20}, {"pro", "PRO", 1.04, 1.08}, {"ace", "ACE", 0.0, 1.02}};

// The winner's or looser's line of a statistics screen: the red car's at
// its place, the yellow car's wherever it is drawn (a rival's is centred).
std::string CarLine(const std::vector<uint8_t>& dump) {
  const std::string red = testing::ReadText(dump.data(), 80, 64, 248, 25);
  if (!red.empty()) return red;
  for (int x = 0; x < 160; ++x) {
    const std::string line = testing::ReadText(dump.data(), x, 64, 251, 30);
    if (!line.empty() && line[0] != ' ' && line.find('?') == std::string::npos) return line;
  }
  return "";
}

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
  // Every RESULTS_STEP frames from RESULTS_FROM to the end of a race's run.
  static std::vector<uint64_t> ResultsSearch() {
    std::vector<uint64_t> frames;
    for (uint64_t f = RESULTS_FROM; f < RACE_FRAMES; f += RESULTS_STEP) frames.push_back(f);
    return frames;
  }
  // The first of those frames that shows the statistics (0: none).
  uint64_t FirstResults(const std::string& tag) {
    for (uint64_t f : ResultsSearch()) {
      if (testing::ReadStatistics(Dump(tag, f)).heading == "RACE STATISTICS...") return f;
    }
    return 0;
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
  // One that fails when a race ends (no room for the line: the file is as
  // large as the run may write) ends the run with status 1 and says so,
  // rather than losing the line.
  {
    Script script;
    script.Tap(SPACE_FRAME, "SPACE");
    script.Write(At("full.in"));
    std::ofstream(At("full.jsonl"), std::ios::binary) << std::string(FULL_FILE_BYTES, '\n');
    std::string output;
    const FileSizeLimit limit(FULL_FILE_BYTES);
    EXPECT_EQ(
        Run("--autopilot --input full.in --frames " + std::to_string(RACE_FRAMES) + " --results full.jsonl",
            &output),
        1)
        << output;
    EXPECT_NE(output.find("zelk: cannot write the results file 'full.jsonl': File too large"), std::string::npos)
        << output;
  }
}

// A one-player race against each rival on each track, the autopilot in the
// red car: both finish, the results file names the rival and its times, the
// rival's best lap stands in its band beside the autopilot's, and the
// statistics name the rival by its level.
TEST_F(RivalsEndToEndTest, EachRivalRacesToTheFinishOnEveryTrack) {
  for (int track = 1; track <= 3; ++track) {
    for (const Level& level : LEVELS) {
      const std::string tag = "t" + std::to_string(track) + level.word;
      Script script;
      script.Tap(SPACE_FRAME, "SPACE");
      Play(script, tag, RACE_FRAMES, ResultsSearch(),
           "--autopilot --track " + std::to_string(track) + " --rival " + level.word + " --results " + tag +
               ".jsonl");
      const std::vector<Json> lines = ResultLines(tag + ".jsonl");
      ASSERT_EQ(lines.size(), 1u) << tag;
      const Json& line = lines[0];
      EXPECT_EQ(line["track"], track);
      EXPECT_EQ(line["players"], 1);
      EXPECT_EQ(line["rival"], level.word);
      EXPECT_EQ(line["given_up"], false);
      ASSERT_EQ(line["cars"].size(), 2u) << tag;
      const Json& car = line["cars"][0];
      const Json& rival = line["cars"][1];
      EXPECT_EQ(car["driver"], "autopilot");
      EXPECT_EQ(rival["car"], 2);
      EXPECT_EQ(rival["driver"], level.word);
      ASSERT_EQ(car["finished"], true) << tag;
      ASSERT_EQ(rival["finished"], true) << tag;
      ASSERT_EQ(rival["laps"].size(), 3u);
      auto flying = [](const Json& c) {
        return std::min(c["laps"][1].get<double>(), c["laps"][2].get<double>());
      };
      const double ratio = flying(rival) / flying(car);
      std::printf("track %d, %s: best flying lap %.2f, the autopilot's %.2f, ratio %.3f\n", track, level.name,
                  flying(rival), flying(car), ratio);
      EXPECT_GE(ratio, level.low) << tag;
      EXPECT_LE(ratio, level.high) << tag;

      const uint64_t results = FirstResults(tag);
      ASSERT_NE(results, 0u) << tag << ": no results screen";
      const std::vector<uint8_t> screen = Dump(tag, results);
      const int winner = line["winner"];
      EXPECT_EQ(CarLine(screen), winner == 1 ? std::string("THE WINNER IS THE RED CAR")
                                             : std::string("THE WINNER IS ") + level.name)
          << tag;
      const Json& first = line["cars"][winner - 1];
      EXPECT_EQ(testing::ReadStatistics(screen).values[0], Shown(first["time"])) << tag;
    }
  }
}

// Ten entries at 999 seconds: any time qualifies.
std::vector<testing::HiscoreRow> SlowTable() {
  std::vector<testing::HiscoreRow> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({"SLOW", 999.0});
  return rows;
}

// Only people enter the table. The rival losing: the looser's screen names
// it, and only the red car's driver types a name. The rival winning a race
// the player gives up: its screen, and no name asked for.
TEST_F(RivalsEndToEndTest, TheRivalNeverEntersTheHiscoreTable) {
  const auto table = testing::HiscoreBytes(SlowTable());
  auto writeTable = [&] {
    std::ofstream(At("hiscore1.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(table.data()), 2620);
  };
  writeTable();
  Script start;
  start.Tap(SPACE_FRAME, "SPACE");
  Play(start, "first", RACE_FRAMES, ResultsSearch(), "--autopilot --rival rookie --results first.jsonl");
  const Json line = ResultLines("first.jsonl").at(0);
  ASSERT_EQ(line["winner"], 1);
  const uint64_t t = FirstResults("first") + 10;
  ASSERT_GT(t, 10u);
  const double redSeconds = line["cars"][0]["time"];

  // The same race again, then the screens after it.
  writeTable();
  Script after = start;
  after.Tap(t, "SPACE").Tap(t + 40, "SPACE").Type(t + 80, "AP").Tap(t + 100, "ENTER").Tap(t + 200, "SPACE");
  Play(after, "lost", t + 300, {t + 20, t + 60, t + 90}, "--autopilot --rival rookie");
  const std::vector<uint8_t> looser = Dump("lost", t + 20);
  EXPECT_EQ(CarLine(looser), "THE LOOSER IS ROOKIE");
  EXPECT_EQ(testing::ReadStatistics(looser).labels[1], "BEST TIME        :");
  const testing::NameEntryScreen entry = testing::ReadNameEntry(Dump("lost", t + 90));
  EXPECT_EQ(entry.carLine, "RED CAR MADE A NICE RACE");
  EXPECT_EQ(entry.name, "AP");
  auto rows = SlowTable();
  rows = testing::Enter(rows, {"AP", redSeconds});
  testing::ExpectHiscoreFile(testing::ReadBytes(At("hiscore1.dat")), rows);

  // Nobody in the red car: the rival finishes alone and the player gives up.
  writeTable();
  Script giveUp;
  giveUp.Tap(SPACE_FRAME, "SPACE").Tap(3800, "ESC").Tap(4000, "SPACE");
  Play(giveUp, "won", 4300, {3950, 4100}, "--rival rookie --results won.jsonl");
  const Json won = ResultLines("won.jsonl").at(0);
  EXPECT_EQ(won["given_up"], true);
  EXPECT_EQ(won["winner"], 2);
  EXPECT_EQ(won["cars"][0]["finished"], false);
  EXPECT_EQ(won["cars"][1]["finished"], true);
  const std::vector<uint8_t> winner = Dump("won", 3950);
  EXPECT_EQ(CarLine(winner), "THE WINNER IS ROOKIE");
  EXPECT_EQ(testing::ReadStatistics(winner).values[0], Shown(won["cars"][1]["time"]));
  // After Space: no name asked for, the table as it was, the title again.
  EXPECT_EQ(testing::ReadNameEntry(Dump("won", 4100)).heading, "");
  EXPECT_EQ(testing::ReadStatistics(Dump("won", 4100)).heading, "");
  EXPECT_EQ(testing::ReadBytes(At("hiscore1.dat")), table);
}

}  // namespace
}  // namespace zelk
