// Two headless games on 127.0.0.1, as two players' machines: they race a
// whole race through a link that loses, delays, doubles and reorders
// packets and agree on every frame; a peer that vanishes, one that sends
// garbage and one of another version or other tracks all end cleanly, with
// a message on both sides. Every game and relay listens on a port the
// system picks, so tests run side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "net/connection.h"
#include "net/protocol.h"
#include "net/rollback.h"
#include "platform/checksum/crc32.h"
#include "platform/net/net_link.h"
#include "race/screen_reader.h"
#include "replay/replay_fixture.h"
#include "replay/replay_format.h"
#include "replay/replay_store.h"
#include "settings/settings_file.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A program of the build, run in `dir` with its output in files there.
class Process {
 public:
  Process(const std::string& exe, const std::vector<std::string>& args, const fs::path& dir,
          const std::string& name)
      : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(exe.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Process() {
    if (running()) {
      kill(pid_, SIGKILL);
      Wait(5000);
    }
  }
  bool running() const { return pid_ > 0 && status_ < 0; }
  void Signal(int sig) {
    if (running()) kill(pid_, sig);
  }
  // The exit status, or -1 when it is still running after `ms`.
  int Wait(int ms) {
    const auto until = Clock::now() + milliseconds(ms);
    while (running()) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (Clock::now() > until) return -1;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return status_;
  }
  std::string Err() const { return ReadFile(err_); }
  std::string Out() const { return ReadFile(out_); }
  // Waits until the standard error holds a match of `pattern`; its first
  // group, or "" after `ms`.
  std::string WaitFor(const std::string& pattern, int ms) const {
    const std::regex re(pattern);
    const auto until = Clock::now() + milliseconds(ms);
    while (Clock::now() < until) {
      std::smatch m;
      const std::string err = Err() + Out();
      if (std::regex_search(err, m, re)) return m.size() > 1 ? m[1].str() : m[0].str();
      std::this_thread::sleep_for(milliseconds(20));
    }
    return "";
  }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

const std::string GAME = ZELK_HEADLESS_EXE;
const std::string RELAY = std::string(ZELK_BINARY_DIR) + "/zelk-relay";

// A player at each machine: Space now and then (the host's starts the race
// once the other player is there; both leave the results with it), and a
// name typed when the time makes the table.
void WriteKeys(const fs::path& file, const std::string& name) {
  std::ofstream f(file);
  for (int frame = 50; frame < 20000; frame += 50) {
    f << frame << " down SPACE\n" << frame + 2 << " up SPACE\n";
    f << frame + 20 << " text " << name << "\n"
      << frame + 22 << " down ENTER\n"
      << frame + 24 << " up ENTER\n";
  }
}

fs::path MakeMachine(const fs::path& root, const std::string& name) {
  const fs::path dir = root / name;
  fs::create_directories(dir);
  for (const char* f : {"ZELKburn.bin", "gfx.bin", "bana1.lev", "bana2.lev", "bana3.lev"}) {
    fs::copy_file(GameDataDir() / f, dir / f);
  }
  WriteKeys(dir / "keys.txt", name == "host" ? "HOST" : "JOIN");
  return dir;
}

// The line the title's status line shows, read off a frame dump.
std::string StatusLine(const fs::path& dump, uint8_t colour) {
  const std::string bytes = ReadFile(dump);
  if (bytes.size() < 64000) return "";
  const auto* screen = reinterpret_cast<const uint8_t*>(bytes.data());
  for (int length = 45; length >= 1; --length) {
    const std::string text = ReadText(screen, (320 - 7 * length) / 2, 192, colour, length);
    if (static_cast<int>(text.size()) == length && text.find('?') == std::string::npos) return text;
  }
  return "";
}

// A game driven by the autopilot and the player's keys of keys.txt.
std::vector<std::string> GameArgs(std::vector<std::string> extra) {
  std::vector<std::string> args = {"--headless", "--autopilot", "--input", "keys.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// A game nobody plays: it sits on the title.
std::vector<std::string> IdleArgs(std::vector<std::string> extra) {
  std::vector<std::string> args = {"--headless"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct Figures {
  int frames = -1;
  std::string state;
  double rollbacksPerSecond = 0;
  int longest = 0;
  double sent = 0;
  int malformed = -1;
};

Figures ReadFigures(const std::string& err) {
  Figures f;
  std::smatch m;
  if (std::regex_search(err, m, std::regex("over at frame (\\d+), state ([0-9a-f]{16})"))) {
    f.frames = std::stoi(m[1]);
    f.state = m[2];
  }
  if (std::regex_search(
          err, m,
          std::regex("\\(([0-9.]+) a second\\), longest (\\d+) frames.*sent ([0-9.]+) bytes/s.*packets/s; "
                     "(\\d+) malformed"))) {
    f.rollbacksPerSecond = std::stod(m[1]);
    f.longest = std::stoi(m[2]);
    f.sent = std::stod(m[3]);
    f.malformed = std::stoi(m[4]);
  }
  return f;
}

class OnlineGame : public ::testing::Test {
 protected:
  TempDir temp_;
};

TEST_F(OnlineGame, TwoMachinesRaceAWholeRaceThroughALossyLinkAndAgree) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  const fs::path joinDir = MakeMachine(temp_.Path(), "join");
  // The shortest delay, so that the lossy link surely costs rollbacks (a
  // loaded machine's round trip could make the chosen one long enough to
  // need none).
  Process host(
      GAME,
      GameArgs({"--host", "127.0.0.1:0", "--input-delay", "1", "--races", "1", "--results", "results.json"}),
      hostDir, "game");
  const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty()) << host.Err();
  Process relay(RELAY, {"--to", "127.0.0.1:" + port, "--seed", "11"}, temp_.Path(), "relay");
  const std::string relayPort = relay.WaitFor("relay listening on port (\\d+)", 5000);
  ASSERT_FALSE(relayPort.empty()) << relay.Err();
  Process joiner(GAME,
                 GameArgs({"--join", "127.0.0.1:" + relayPort, "--races", "1", "--results", "results.json"}),
                 joinDir, "game");

  ASSERT_EQ(host.Wait(150000), 0) << host.Err();
  ASSERT_EQ(joiner.Wait(20000), 0) << joiner.Err();
  relay.Signal(SIGINT);
  relay.Wait(5000);
  const Figures h = ReadFigures(host.Err()), j = ReadFigures(joiner.Err());
  ASSERT_GT(h.frames, 1000) << host.Err() << "the joiner:\n" << joiner.Err();
  EXPECT_EQ(h.frames, j.frames);
  EXPECT_EQ(h.state, j.state) << host.Err() << joiner.Err();
  EXPECT_EQ(h.malformed, 0);
  EXPECT_EQ(j.malformed, 0);
  // The lossy link made both machines correct their guesses, within the window.
  EXPECT_GT(h.rollbacksPerSecond + j.rollbacksPerSecond, 1.0) << host.Err() << joiner.Err();
  EXPECT_LE(h.longest, static_cast<int>(net::MAX_ROLLBACK));
  EXPECT_LE(j.longest, static_cast<int>(net::MAX_ROLLBACK));
  EXPECT_NE(relay.Err().find(" lost, "), std::string::npos);

  // Both wrote the same race, each naming the other's car as remote.
  std::string hostLine = ReadFile(hostDir / "results.json"), joinLine = ReadFile(joinDir / "results.json");
  ASSERT_EQ(std::count(hostLine.begin(), hostLine.end(), '\n'), 1) << hostLine;
  EXPECT_NE(hostLine.find(R"({"car":2,"driver":"remote")"), std::string::npos) << hostLine;
  EXPECT_NE(joinLine.find(R"({"car":1,"driver":"remote")"), std::string::npos) << joinLine;
  EXPECT_NE(hostLine.find(R"("given_up":false)"), std::string::npos) << hostLine;
  auto swap = [](std::string line, const std::string& from, const std::string& to) {
    const size_t at = line.find(from);
    return at == std::string::npos ? line : line.replace(at, from.size(), to);
  };
  hostLine = swap(swap(hostLine, R"("car":1,"driver":"autopilot")", R"("car":1,"driver":"X")"),
                  R"("car":2,"driver":"remote")", R"("car":2,"driver":"Y")");
  joinLine = swap(swap(joinLine, R"("car":1,"driver":"remote")", R"("car":1,"driver":"X")"),
                  R"("car":2,"driver":"autopilot")", R"("car":2,"driver":"Y")");
  EXPECT_EQ(hostLine, joinLine);
  // Both kept the race as the same replay, and played offline it is the
  // race both ran: its checksums every 70 frames and its final state match.
  std::vector<fs::path> replays[2];
  for (int side = 0; side < 2; ++side) {
    const fs::path folder = (side == 0 ? hostDir : joinDir) / "replays";
    if (fs::exists(folder)) {
      for (const auto& e : fs::directory_iterator(folder)) replays[side].push_back(e.path());
    }
  }
  ASSERT_EQ(replays[0].size(), 1u);
  ASSERT_EQ(replays[1].size(), 1u);
  // Each holds the name its own player entered for the table, and is
  // otherwise the other's byte for byte.
  replay::Replay kept[2];
  for (int side = 0; side < 2; ++side) {
    const std::string bytes = ReadFile(replays[side][0]);
    replay::Decoded d = replay::DecodeReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(d.problem, replay::ReplayProblem::None);
    kept[side] = d.replay;
  }
  EXPECT_EQ(kept[0].cars[1].name, "HOST");
  EXPECT_EQ(kept[1].cars[2].name, "JOIN");
  for (replay::Replay& r : kept) r.cars[1].name = r.cars[2].name = "";
  EXPECT_EQ(kept[0], kept[1]);
  std::string watched;
  EXPECT_EQ(RunHeadless("--replay " + replays[0][0].string(), hostDir, &watched), 0) << watched;
  // Each machine's table got its own player's time, and only that.
  const std::string hostTable = ReadFile(hostDir / "hiscore1.dat"),
                    joinTable = ReadFile(joinDir / "hiscore1.dat");
  EXPECT_NE(hostTable.find("HOST"), std::string::npos);
  EXPECT_EQ(hostTable.find("JOIN"), std::string::npos);
  EXPECT_NE(joinTable.find("JOIN"), std::string::npos);
  EXPECT_EQ(joinTable.find("HOST"), std::string::npos);
}

// The line between the machines: none but the loopback, or one as slow as
// a real player's, where the frame of the give-up waits for the far side's
// inputs while the key that gave up is still held.
struct GiveUpLine {
  const char* name;
  int delayMs;  // each way, through a relay; 0 for none
  friend void PrintTo(const GiveUpLine& line, std::ostream* out) { *out << line.name; }
};

class OnlineGiveUp : public OnlineGame, public ::testing::WithParamInterface<GiveUpLine> {};

TEST_P(OnlineGiveUp, EitherPlayersEscGivesTheRaceUpOnBoth) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  const fs::path joinDir = MakeMachine(temp_.Path(), "join");
  {
    // The joiner's Esc, some seconds into the race (which starts by about
    // frame 700 of its run and lasts over 2,000 frames), held as long as a
    // player's tap of the key.
    std::ofstream keys(joinDir / "keys.txt", std::ios::app);
    keys << "1200 down ESC\n1210 up ESC\n";
  }
  // Every tenth frame from the give-up to well after both are back on the
  // title, for the status line.
  std::string dumps;
  for (int frame = 1200; frame <= 4000; frame += 10)
    dumps += (dumps.empty() ? "" : ",") + std::to_string(frame);
  Process host(GAME,
               GameArgs({"--host", "127.0.0.1:0", "--races", "1", "--results", "results.json",
                         "--dump-frames", dumps}),
               hostDir, "game");
  std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty());
  std::optional<Process> relay;
  if (GetParam().delayMs > 0) {
    const std::string delay = std::to_string(GetParam().delayMs);
    relay.emplace(RELAY,
                  std::vector<std::string>{"--to", "127.0.0.1:" + port, "--loss", "0", "--delay", delay,
                                           "--jitter", "0", "--duplicate", "0"},
                  temp_.Path(), "relay");
    port = relay->WaitFor("relay listening on port (\\d+)", 5000);
    ASSERT_FALSE(port.empty()) << relay->Err();
  }
  Process joiner(GAME,
                 GameArgs({"--join", "127.0.0.1:" + port, "--races", "1", "--results", "results.json",
                           "--dump-frames", dumps}),
                 joinDir, "game");
  ASSERT_EQ(host.Wait(60000), 0) << host.Err();
  ASSERT_EQ(joiner.Wait(20000), 0) << joiner.Err();
  // Only the player who did not give up is told who did.
  const auto toldOfGiveUp = [](const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".bin" && entry.path().filename().string().starts_with("frame-") &&
          StatusLine(entry.path(), 248) == "THE OTHER PLAYER GAVE UP") {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(toldOfGiveUp(hostDir));
  EXPECT_FALSE(toldOfGiveUp(joinDir));
  const Figures h = ReadFigures(host.Err()), j = ReadFigures(joiner.Err());
  // The host's terminal names who gave up and the frame the race ended on.
  EXPECT_NE(host.Err().find("player 2 gives the race up (frame " + std::to_string(h.frames) + ")"),
            std::string::npos)
      << host.Err();
  EXPECT_GT(h.frames, 100);
  EXPECT_LT(h.frames, 2000);
  EXPECT_EQ(h.frames, j.frames) << joiner.Err();
  EXPECT_EQ(h.state, j.state);
  for (const fs::path& dir : {hostDir, joinDir}) {
    const std::string line = ReadFile(dir / "results.json");
    EXPECT_NE(line.find(R"("given_up":true,"winner":0)"), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, OnlineGiveUp,
                         ::testing::Values(GiveUpLine{"Loopback", 0}, GiveUpLine{"SlowLine", 40}),
                         [](const ::testing::TestParamInfo<GiveUpLine>& line) { return line.param.name; });

// A run that ends in the middle of a race (its frame limit unwinds the
// race) still says goodbye: the other machine hears at once that the
// player left, not a silence seconds later.
TEST_F(OnlineGame, AProgramThatEndsMidRaceSaysGoodbye) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  const fs::path joinDir = MakeMachine(temp_.Path(), "join");
  Process host(GAME, GameArgs({"--host", "127.0.0.1:0", "--frames", "2000"}), hostDir, "game");
  const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty());
  Process joiner(GAME, GameArgs({"--join", "127.0.0.1:" + port, "--frames", "1000"}), joinDir, "game");
  ASSERT_FALSE(joiner.WaitFor("race 1 starts", 20000).empty()) << joiner.Err();
  ASSERT_EQ(joiner.Wait(30000), 0) << joiner.Err();
  EXPECT_EQ(joiner.Err().find("over at frame"), std::string::npos) << "the race ended before the run did";
  EXPECT_FALSE(host.WaitFor("player 2 left the game", 1500).empty()) << host.Err();
}

// A peer gone without a word is noticed by its silence, 3 s on, and the
// host's race ends without an entry in the table. (The loss is timed to the
// line that says so: the screens after it go at the game's pace, which a
// busy machine slows.)
TEST_F(OnlineGame, APeerThatVanishesMidRaceEndsTheRaceCleanly) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  const fs::path joinDir = MakeMachine(temp_.Path(), "join");
  Process host(GAME, GameArgs({"--host", "127.0.0.1:0", "--races", "1"}), hostDir, "game");
  const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty());
  Process joiner(GAME, GameArgs({"--join", "127.0.0.1:" + port}), joinDir, "game");
  ASSERT_FALSE(host.WaitFor("race 1 starts", 20000).empty()) << host.Err();
  const std::string tableBefore = ReadFile(hostDir / "hiscore1.dat");
  std::this_thread::sleep_for(milliseconds(7000));  // the start light, then some racing
  joiner.Signal(SIGKILL);
  const auto killed = Clock::now();
  EXPECT_FALSE(host.WaitFor("connection lost", 15000).empty()) << host.Err();
  const double seconds = std::chrono::duration<double>(Clock::now() - killed).count();
  ASSERT_EQ(host.Wait(15000), 0) << host.Err();
  EXPECT_LT(seconds, 8.0);
  EXPECT_EQ(ReadFile(hostDir / "hiscore1.dat"), tableBefore);
}

// Ten slow times: a finished race goes in at the top.
void PutSlowTable(const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < 10; ++i) {
    std::vector<uint8_t> record(hiscore::HISCORE_RECORD_SIZE);
    hiscore::EncodeHiscoreEntry({"SLOW " + std::to_string(i + 1), 1000.0 + i}, record.data());
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
}

std::string SettingOf(const std::string& ini, const std::string& name) {
  std::smatch m;
  return std::regex_search(ini, m, std::regex("\n" + name + " = ([a-z0-9]+)\n")) ? m[1].str() : "";
}

// The joining machine in this process, with its settings file kept as a
// player's game keeps it, played from what it shows; its car is the
// autopilot's. Returns the exit status.
int JoinHere(uint16_t port, std::vector<DirectedMachine::Step> steps, FrameProbe& probe,
             std::string& console) {
  platform::MachineConfig config = QuietConfig();
  config.frameLimit = 60000;
  DirectedMachine machine(std::move(steps), config);
  race::AddRaceSession(&probe);
  settings::OpenSettings(settings::SETTINGS_FILE, true, {});
  platform::SetMachine(&machine);
  const int code =
      shell::RunProgramOn(machine, true, net::Connection::Join(platform::NetAddress{"127.0.0.1", port}));
  race::RemoveRaceSession(&probe);
  settings::CloseSettings();
  console = machine.ConsoleCapture();
  EXPECT_TRUE(machine.AllStepsDone()) << "the joiner's run ended on " << ScreenName(machine.Seen().back());
  return code;
}

std::vector<uint8_t> Grab(DirectedMachine& m) { return {m.Screen(), m.Screen() + gfx::SCREEN_BYTES}; }

// The host races 3 laps of track 3 without skid marks; the player who joins
// keeps track 2 and 9 laps in their settings file. The host's choices are
// the race's only: the joiner's options show them and leave them be, the
// file the joiner writes (from the options, and in the middle of the race
// as full screen does) keeps the joiner's own, and the joiner's time goes
// into the 3-lap table. The entry is linked to the race's replay on each
// machine: the replay stays past the newest 50 and plays from the table.
TEST_F(OnlineGame, TheHostsChoicesAreTheRacesOnlyAndItsEntryKeepsItsReplay) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  const fs::path joinDir = MakeMachine(temp_.Path(), "join");
  {
    // The host starts the race some seconds in: the joiner looks at
    // the options first.
    std::ofstream keys(hostDir / "keys.txt");
    for (int frame = 500; frame < 20000; frame += 50) {
      keys << frame << " down SPACE\n" << frame + 2 << " up SPACE\n";
      keys << frame + 20 << " text HOST\n" << frame + 22 << " down ENTER\n" << frame + 24 << " up ENTER\n";
    }
  }
  for (const fs::path& dir : {hostDir, joinDir}) PutSlowTable(dir / "hiscore1.dat");
  const std::string ownFile = "[game]\nsound = on\nskid_marks = on\ntrack = 2\nlaps = 9\nplayers = 1\n";
  std::ofstream(joinDir / "settings.ini") << ownFile;

  Process host(
      GAME,
      GameArgs({"--host", "127.0.0.1:0", "--track", "3", "--laps", "3", "--lakris", "off", "--races", "1"}),
      hostDir, "game");
  const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty()) << host.Err();

  std::vector<uint8_t> hostsOptions, afterEnter, ownOptions, tableAfterRace;
  std::string afterOptions, duringRace;
  bool keptPastNewest = false, oldOneGone = false;
  const auto settingsNow = [] { return ReadFile(settings::SETTINGS_FILE); };
  std::vector<DirectedMachine::Step> steps = {
      Press(Screen::Title, TITLE_UP, dev::KEY_F2),
      Act(Screen::Options, 10, [&](DirectedMachine& m) { hostsOptions = Grab(m); }),
      Press(Screen::Options, 4, dev::KEY_ENTER),  // the sound: the player's own
      Press(Screen::Options, 4, dev::KEY_DOWN),
      Press(Screen::Options, 4, dev::KEY_ENTER),  // LAKRIS
      Press(Screen::Options, 4, dev::KEY_DOWN),
      Press(Screen::Options, 4, dev::KEY_ENTER),  // TRACK
      Press(Screen::Options, 4, dev::KEY_DOWN),
      Press(Screen::Options, 4, dev::KEY_ENTER),  // LAPS
      Act(Screen::Options, 6, [&](DirectedMachine& m) { afterEnter = Grab(m); }),
      Press(Screen::Options, 4, dev::KEY_ESC),
      Act(Screen::Title, 2, [&](DirectedMachine&) { afterOptions = settingsNow(); }),
      // Full screen toggled in the race writes the file there and then.
      Act(Screen::Race, 200,
          [&](DirectedMachine&) {
            settings::SaveSettings();
            duringRace = settingsNow();
          }),
      Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
      Press(Screen::RaceStatistics, 10, dev::KEY_SPACE),
      Act(Screen::NameEntry, 10, [](DirectedMachine& m) { m.Type("JOIN"); }),
      Press(Screen::NameEntry, 5, dev::KEY_ENTER),
      Act(Screen::Hiscores, 20,
          [&](DirectedMachine& m) {
            tableAfterRace = Grab(m);
            // Fifty newer replays and an older one nobody refers to.
            const std::vector<std::string> ours = ReplaysIn(".");
            if (ours.size() != 1) return;
            for (int i = 0; i < 50; ++i) {
              char name[40];
              std::snprintf(name, sizeof name, "29990101-0000%02d-T3-L3.zrp", i);
              fs::copy_file(ours[0], fs::path("replays") / name);
            }
            fs::copy_file(ours[0], "replays/19990101-000000-T3-L3.zrp");
            replay::PruneReplays();
            keptPastNewest = fs::exists(ours[0]);
            oldOneGone = !fs::exists("replays/19990101-000000-T3-L3.zrp");
          }),
      Press(Screen::Hiscores, 2, dev::KEY_ENTER),  // watches the new entry's race
      Act(Screen::Race, 10, [](DirectedMachine&) {}),
      Act(Screen::Hiscores, 10, [](DirectedMachine&) {}),
      Press(Screen::Hiscores, 2, dev::KEY_SPACE),
      // By now the host has left: the options are the player's again.
      Press(Screen::Title, 400, dev::KEY_F2),
      Act(Screen::Options, 10, [&](DirectedMachine& m) { ownOptions = Grab(m); }),
      Press(Screen::Options, 4, dev::KEY_ESC),
      Act(Screen::Title, 10, [](DirectedMachine& m) { m.Close(); }),
  };
  const fs::path before = fs::current_path();
  fs::current_path(joinDir);
  FrameProbe probe;
  std::string console;
  const int code = JoinHere(static_cast<uint16_t>(std::stoi(port)), std::move(steps), probe, console);
  fs::current_path(before);
  ASSERT_EQ(code, 0) << console;
  ASSERT_EQ(host.Wait(30000), 0) << host.Err();

  // Every file the joiner wrote kept the joiner's choices, with the one
  // change the joiner made.
  const std::string atEnd = ReadFile(joinDir / "settings.ini");
  for (const std::string& ini : {afterOptions, duringRace, atEnd}) {
    EXPECT_EQ(SettingOf(ini, "track"), "2") << ini;
    EXPECT_EQ(SettingOf(ini, "laps"), "9") << ini;
    EXPECT_EQ(SettingOf(ini, "skid_marks"), "on") << ini;
    EXPECT_EQ(SettingOf(ini, "players"), "1") << ini;
    EXPECT_EQ(SettingOf(ini, "sound"), "off") << ini;
  }

  // The joiner's options showed the host's race, in the host's colour, and
  // Enter left it as it was, saying whose it is.
  ASSERT_FALSE(hostsOptions.empty() || afterEnter.empty());
  for (const auto* screen : {&hostsOptions, &afterEnter}) {
    EXPECT_EQ(ReadText(screen->data(), 81, 90, 250, 29), "TRACK      : TRESKOGA STADIUM");
    EXPECT_EQ(ReadText(screen->data(), 81, 120, 250, 16), "PLAYERS    : TWO");
  }
  EXPECT_EQ(ReadText(hostsOptions.data(), 81, 75, 250, 16), "LAKRIS     : OFF");
  EXPECT_EQ(ReadText(hostsOptions.data(), 172, 105, 250, 1), "3");
  EXPECT_EQ(ReadText(afterEnter.data(), 172, 105, 255, 1), "3");
  EXPECT_EQ(ReadText(afterEnter.data(), 81, 60, 245, 16), "SOUND      : OFF");
  EXPECT_EQ(ReadText(afterEnter.data(), 37, 192, 248, 35), "THE HOST CHOOSES THESE FOR THE RACE");
  // Once the host had gone, the player's own, as always.
  EXPECT_FALSE(ownOptions.empty());
  if (!ownOptions.empty()) {
    EXPECT_EQ(ReadText(ownOptions.data(), 81, 90, 245, 32), "TRACK      : VIDMOSSA GRAVEL-PIT");
    EXPECT_EQ(ReadText(ownOptions.data(), 172, 105, 245, 1), "9");
    EXPECT_EQ(ReadText(ownOptions.data(), 76, 192, 252, 24), "PRESS ESC TO CONTINUE...");
  }

  // Each time is in the 3-lap table of its machine, and the entry refers to
  // the race's replay there.
  EXPECT_NE(ReadFile(joinDir / "hiscore1.dat").find("JOIN"), std::string::npos);
  EXPECT_EQ(ReadFile(joinDir / "hiscore3.dat").find("JOIN"), std::string::npos);
  EXPECT_NE(ReadFile(hostDir / "hiscore1.dat").find("HOST"), std::string::npos);
  for (const fs::path& dir : {hostDir, joinDir}) {
    const std::string index = ReadFile(dir / replay::INDEX_FILE);
    const std::vector<std::string> files = ReplaysIn(dir);
    ASSERT_FALSE(files.empty()) << dir;
    const std::string race = fs::path(files.front()).filename().string();
    EXPECT_TRUE(std::regex_search(index, std::regex("(^|\\n)3 \\d+ " + race + " "))) << index;
    EXPECT_EQ(fs::path(race).stem().string().substr(15), "-T3-L3") << race;
  }
  // The replay outlived the newest 50, and the table played it whole, as
  // the race ran.
  EXPECT_TRUE(keptPastNewest);
  EXPECT_TRUE(oldOneGone);
  ASSERT_FALSE(tableAfterRace.empty());
  EXPECT_EQ(ReadText(tableAfterRace.data(), 20, 65, 249, 4), "JOIN");
  const std::string bytes = ReadFile(ReplaysIn(joinDir).front());
  const replay::Decoded kept =
      replay::DecodeReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(kept.problem, replay::ReplayProblem::None);
  EXPECT_EQ(kept.replay.cars[2].name, "JOIN");
  EXPECT_EQ(probe.screens.size(), kept.replay.Frames());
  EXPECT_EQ(console.find("NO LONGER MATCHES"), std::string::npos) << console;
  EXPECT_EQ(console.find("no longer matches"), std::string::npos) << console;
}

// A machine of our own that speaks the protocol as told: garbage, another
// version, or the right greeting and then garbage.
class FakePeer {
 public:
  explicit FakePeer(uint16_t port) : link_(platform::ConnectTo(platform::NetAddress{"127.0.0.1", port})) {}
  // Polls for `ms`, or until the link is down.
  void Pump(int ms) {
    const auto until = Clock::now() + milliseconds(ms);
    while (Clock::now() < until) {
      platform::NetEvent e;
      while (link_->Poll(e)) {
        if (!firstInputs_ && e.kind == platform::NetEvent::Kind::Received) {
          const auto m = net::Decode(e.data);
          if (m && std::holds_alternative<net::Inputs>(*m)) firstInputs_ = Clock::now();
        }
        events_.push_back(e);
      }
      if (!connected_) connected_ = link_->Paired();
      if (connected_ && !link_->Paired()) return;
      std::this_thread::sleep_for(milliseconds(5));
    }
  }
  void Send(platform::NetChannel ch, const std::vector<uint8_t>& bytes) {
    link_->Send(ch, bytes.data(), bytes.size());
  }
  void Send(const net::Message& m) {
    const platform::NetChannel channel = std::holds_alternative<net::Inputs>(m)
                                             ? platform::NetChannel::Datagram
                                         : net::Unreliable(m) ? platform::NetChannel::Inputs
                                                              : platform::NetChannel::Session;
    Send(channel, net::Encode(m));
  }
  bool Paired() const { return link_->Paired(); }
  // The START the host sent, once it has come.
  std::optional<net::Start> Started() const {
    for (const auto& e : events_) {
      if (e.kind != platform::NetEvent::Kind::Received) continue;
      const auto m = net::Decode(e.data);
      if (m && std::holds_alternative<net::Start>(*m)) return std::get<net::Start>(*m);
    }
    return std::nullopt;
  }
  // When the first inputs of the host's came: it sends them from its race's
  // first frame on, after the countdown.
  std::optional<Clock::time_point> FirstInputsAt() const { return firstInputs_; }
  bool GotRefusal(net::RefuseReason why) const {
    for (const auto& e : events_) {
      if (e.kind != platform::NetEvent::Kind::Received) continue;
      const auto m = net::Decode(e.data);
      if (m && std::holds_alternative<net::Refuse>(*m) && std::get<net::Refuse>(*m).reason == why)
        return true;
    }
    return false;
  }

 private:
  std::unique_ptr<platform::NetLink> link_;
  std::vector<platform::NetEvent> events_;
  std::optional<Clock::time_point> firstInputs_;
  bool connected_ = false;
};

uint32_t FileCrc(const fs::path& p) {
  const std::string b = ReadFile(p);
  return platform::Crc32(reinterpret_cast<const uint8_t*>(b.data()), b.size());
}

net::Hello GreetingFor(const fs::path& dir, const std::string& version) {
  net::Hello h;
  h.gameVersion = version;
  for (int t = 0; t < 3; ++t) h.trackChecksums[t] = FileCrc(dir / ("bana" + std::to_string(t + 1) + ".lev"));
  return h;
}

TEST_F(OnlineGame, GarbageAndAnotherVersionAreRefusedAndTheHostListensOn) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  Process host(GAME, IdleArgs({"--host", "127.0.0.1:0", "--frames", "2000", "--dump-frames", "110"}), hostDir,
               "game");
  const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty());
  const auto p = static_cast<uint16_t>(std::stoi(port));
  // The title says where the host waits. (A dump is there only once it is
  // whole.)
  const fs::path dump = hostDir / "frame-000110.bin";
  for (int i = 0; i < 3000 && !fs::exists(dump); ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(StatusLine(dump, 251), "WAITING FOR A PLAYER ON PORT " + port);

  {
    // Garbage on both channels and no greeting: counted, then dropped.
    FakePeer junk(p);
    junk.Pump(500);
    ASSERT_TRUE(junk.Paired());
    for (int i = 0; i < 40; ++i) {
      std::vector<uint8_t> bytes(1 + i % 30);
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i * 37 + k * 11);
      junk.Send(i % 2 ? platform::NetChannel::Inputs : platform::NetChannel::Session, bytes);
    }
    junk.Pump(12000);
    EXPECT_FALSE(junk.Paired());
    EXPECT_FALSE(
        host.WaitFor("sent no greeting of this game in 10 s: dropped \\(40 malformed packets\\)", 3000)
            .empty())
        << host.Err();
  }
  {
    FakePeer old(p);
    old.Pump(500);
    old.Send(GreetingFor(hostDir, "0.99"));
    old.Pump(3000);
    EXPECT_TRUE(old.GotRefusal(net::RefuseReason::Version));
    EXPECT_FALSE(old.Paired());
    EXPECT_FALSE(host.WaitFor("runs ZELK Racing 0.99, this is [0-9.]+: not paired", 3000).empty())
        << host.Err();
  }
  {
    // The right greeting, then packets that are not to be trusted: counted
    // and dropped, and the pairing holds until the peer says goodbye.
    FakePeer friendly(p);
    friendly.Pump(500);
    friendly.Send(GreetingFor(hostDir, ZELK_VERSION));
    friendly.Pump(500);
    friendly.Send(platform::NetChannel::Inputs, {16, 1, 0, 0, 0, 255, 255, 255, 255, 3});  // cut short
    friendly.Send(platform::NetChannel::Session, {4, 1, 0, 0, 0, 9, 3, 1, 1});             // track 9
    friendly.Send(net::Start{1, net::RaceSettings{}});  // only the host starts
    friendly.Pump(500);
    EXPECT_TRUE(friendly.Paired());
    EXPECT_FALSE(host.WaitFor("player 2 joined", 1000).empty());
    friendly.Send(net::Goodbye{});
    friendly.Pump(1000);
    EXPECT_FALSE(host.WaitFor("player 2 left the game \\((\\d+) malformed packets\\)", 3000).empty())
        << host.Err();
    EXPECT_NE(host.Err().find("(3 malformed packets)"), std::string::npos) << host.Err();
  }
  EXPECT_EQ(host.Wait(30000), 0) << host.Err();
}

// A peer that pairs, starts a race and then moves it on no further (only
// keep-alives, or inputs for frames far ahead that no race can use) does
// not hold the host's race for ever: it is lost 3 s after the last input
// that moved it on, or after the race got underway when that came during
// the countdown. (Counted from the host's first inputs, which it sends once
// its race is underway: a busy machine may take longer over the countdown
// than the wall clock does.)
TEST_F(OnlineGame, APeerThatStopsMovingTheRaceOnLosesItsConnection) {
  for (const bool farAhead : {false, true}) {
    SCOPED_TRACE(farAhead ? "inputs far ahead" : "keep-alives only");
    const fs::path hostDir = MakeMachine(temp_.Path() / (farAhead ? "a" : "b"), "host");
    Process host(GAME, GameArgs({"--host", "127.0.0.1:0", "--frames", "20000"}), hostDir, "game");
    const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
    ASSERT_FALSE(port.empty());
    FakePeer peer(static_cast<uint16_t>(std::stoi(port)));
    peer.Pump(500);
    peer.Send(GreetingFor(hostDir, ZELK_VERSION));
    peer.Send(net::Ready{});
    for (int i = 0; i < 200 && !peer.Started(); ++i) peer.Pump(50);
    const std::optional<net::Start> start = peer.Started();
    ASSERT_TRUE(start) << host.Err();
    ASSERT_FALSE(host.WaitFor("race 1 starts", 5000).empty()) << host.Err();
    // Some real frames of inputs, while the host's light counts down.
    const uint32_t delay = start->settings.inputDelay;
    for (int i = 0; i < 50; ++i) {
      net::Inputs in;
      in.race = start->race;
      in.firstFrame = delay;
      in.inputs.assign(40, 0);
      in.behind = static_cast<uint8_t>(delay);
      in.wantFrame = delay;
      peer.Send(in);
      peer.Pump(100);
    }
    const auto until = Clock::now() + milliseconds(30000);
    while (Clock::now() < until && host.Err().find("connection lost") == std::string::npos) {
      if (farAhead) {
        net::Inputs in;
        in.race = start->race;
        in.firstFrame = 200000 & 0xFFFF;
        in.inputs.assign(10, 1);
        in.wantFrame = delay;
        peer.Send(in);
      } else {
        peer.Send(net::Alive{});
      }
      peer.Pump(50);
    }
    const auto lost = Clock::now();
    EXPECT_NE(host.Err().find("that the race could use for 3 s: connection lost"), std::string::npos)
        << host.Err();
    const std::optional<Clock::time_point> underway = peer.FirstInputsAt();
    ASSERT_TRUE(underway) << "the host's race never got underway\n" << host.Err();
    const double seconds = std::chrono::duration<double>(lost - *underway).count();
    EXPECT_GT(seconds, 2.0);
    EXPECT_LT(seconds, 8.0);
    host.Signal(SIGTERM);
    host.Wait(10000);
  }
}

// A REFUSE once paired ends the pairing, with one line however many come.
TEST_F(OnlineGame, ARefusalAfterPairingEndsThePairingOnce) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  Process host(GAME, IdleArgs({"--host", "127.0.0.1:0", "--frames", "700"}), hostDir, "game");
  const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty());
  FakePeer peer(static_cast<uint16_t>(std::stoi(port)));
  peer.Pump(500);
  peer.Send(GreetingFor(hostDir, ZELK_VERSION));
  peer.Pump(1000);
  ASSERT_FALSE(host.WaitFor("player 2 joined", 5000).empty()) << host.Err();
  for (int i = 0; i < 100; ++i) peer.Send(net::Refuse{net::RefuseReason::Track, 2});
  peer.Pump(3000);
  EXPECT_FALSE(peer.Paired());
  EXPECT_EQ(host.Wait(30000), 0);
  const std::string err = host.Err();
  size_t lines = 0;
  for (size_t at = err.find("refused to play on"); at != std::string::npos;
       at = err.find("refused to play on", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << err;
  EXPECT_EQ(err.find("bana2.lev"), std::string::npos) << err;
}

TEST_F(OnlineGame, MachinesWithDifferentTracksRefuseToPairOnBothSides) {
  const fs::path hostDir = MakeMachine(temp_.Path(), "host");
  const fs::path joinDir = MakeMachine(temp_.Path(), "join");
  {
    std::fstream f(joinDir / "bana2.lev", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1000);
    f.put('\x7F');
  }
  Process host(GAME, IdleArgs({"--host", "127.0.0.1:0", "--frames", "500"}), hostDir, "game");
  const std::string port = host.WaitFor("waiting for a player on port (\\d+)", 10000);
  ASSERT_FALSE(port.empty());
  Process joiner(GAME, IdleArgs({"--join", "127.0.0.1:" + port, "--frames", "300", "--dump-frames", "250"}),
                 joinDir, "game");
  EXPECT_EQ(joiner.Wait(20000), 0);
  EXPECT_EQ(host.Wait(20000), 0);
  EXPECT_NE(host.Err().find("has another bana2.lev than this machine: not paired"), std::string::npos)
      << host.Err();
  EXPECT_NE(joiner.Err().find("bana2.lev"), std::string::npos) << joiner.Err();
  EXPECT_EQ(StatusLine(joinDir / "frame-000250.bin", 248), "TRACK FILE BANA2.LEV DIFFERS");
}

// A joiner nobody answers tries for 10 s, some forty times, and says so on
// the screen and the terminal; held up for a second meanwhile (as a busy
// machine may hold it up), it still says it tried for the whole 10 s.
TEST_F(OnlineGame, AHostThatDoesNotAnswerIsReported) {
  const fs::path joinDir = MakeMachine(temp_.Path(), "join");
  // A host that is never polled: it answers nothing, and holds its port
  // meanwhile (a closed one could be given to another test's host).
  const auto deaf = platform::ListenOn(platform::NetAddress{"127.0.0.1", 0});
  const std::string where = "127.0.0.1:" + std::to_string(deaf->LocalPort());
  Process joiner(GAME, IdleArgs({"--join", where, "--frames", "1000", "--dump-frames", "820"}), joinDir,
                 "game");
  ASSERT_FALSE(joiner.WaitFor("connecting to", 10000).empty()) << joiner.Err();
  std::this_thread::sleep_for(milliseconds(2000));
  joiner.Signal(SIGSTOP);
  std::this_thread::sleep_for(milliseconds(1000));
  joiner.Signal(SIGCONT);
  EXPECT_EQ(joiner.Wait(30000), 0);
  std::smatch m;
  const std::string err = joiner.Err();
  ASSERT_TRUE(std::regex_search(
      err, m, std::regex("no answer from " + where + " \\(tried for ([0-9.]+) s, (\\d+) requests\\)")))
      << err;
  EXPECT_GE(std::stod(m[1]), 10.0);
  EXPECT_GE(std::stoi(m[2]), 30);
  EXPECT_EQ(StatusLine(joinDir / "frame-000820.bin", 248), "NO ANSWER FROM " + where);
}

}  // namespace
}  // namespace zelk::testing
