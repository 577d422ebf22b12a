// The headless program as a process of its own on a terminal (a pty), sent
// a real SIGINT or SIGTERM once its frame dumps show it on a given screen:
// it ends with 128 + the signal, prints nothing, leaves the terminal's
// settings as they were and every table whole. Esc on the title, for
// comparison, ends on the closing screen with the colours reset.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hardening_fixture.h"
#include "tools/soak/screen_probe.h"

namespace zelk::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How a case knows its screen from a dumped frame.
struct Case {
  const char* what;
  const char* input;  // the input file
  bool autopilot;
  uint64_t fromFrame;   // dumps before this one do not count
  const char* heading;  // a text of the screen, or nullptr
  int x, y;             // where it is drawn
  uint8_t colour;
};

const Case CASES[] = {
    {"title", "", false, 150, nullptr, 0, 0, 0},
    {"help", "90 down F1\n92 up F1\n", false, 120, "HELP MENU!", 125, 45, 249},
    {"options", "90 down F2\n92 up F2\n", false, 120, "OPTIONS MENU!", 115, 45, 250},
    {"key setup",
     "90 down F2\n92 up F2\n100 down DOWN\n102 up DOWN\n110 down DOWN\n112 up DOWN\n120 down DOWN\n122 up "
     "DOWN\n"
     "130 down DOWN\n132 up DOWN\n140 down DOWN\n142 up DOWN\n150 down ENTER\n152 up ENTER\n",
     false, 170, "SETUP KEYS : PLAYER", 80, 45, 250},
    {"hiscores", "90 down H\n92 up H\n", false, 120, "HISCORES", 130, 53, 0xF0},
    {"race", "90 down SPACE\n92 up SPACE\n", false, 700, nullptr, 0, 0, 0},
    {"race skipped", "90 down SPACE\n92 up SPACE\n700 down ESC\n702 up ESC\n", false, 720, "RACE SKIPPED...",
     110, 70, 247},
    {"statistics", "90 down SPACE\n92 up SPACE\n", true, 600, "RACE STATISTICS...", 100, 50, 252},
    {"name entry", nullptr, true, 600, "ENTER YOUR NAME:", 20, 85, 255},
};

// Space now and then after the race: through the statistics into the
// name entry, where it types nothing.
std::string SpacesAfterTheRace() {
  std::string input = "90 down SPACE\n92 up SPACE\n";
  for (int f = 1000; f < 12000; f += 150) {
    input += std::to_string(f) + " down SPACE\n" + std::to_string(f + 2) + " up SPACE\n";
  }
  return input;
}

std::string DumpList() {
  std::string list;
  for (int f = 100; f <= 12000; f += 50) list += (list.empty() ? "" : ",") + std::to_string(f);
  return list;
}

struct ProcessRun {
  int status = -1;
  bool sawScreen = false;
  double msToExit = 0;
  std::string output;
  bool termiosSame = false;
};

void Drain(int master, std::string& out) {
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// The newest dump in `dir` that shows the case's screen.
bool ScreenShown(const Case& c, const fs::path& dir) {
  uint64_t newest = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("frame-", 0) == 0 && entry.path().extension() == ".bin") {
      newest = std::max<uint64_t>(newest, std::stoull(name.substr(6, 6)));
    }
  }
  if (newest < c.fromFrame) return false;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.bin", static_cast<unsigned long long>(newest));
  std::vector<uint8_t> frame = Bytes(dir / name);
  if (frame.size() < static_cast<size_t>(platform::SCREEN_BYTES)) return false;  // still being written
  return c.heading == nullptr || soak::TextMark(c.x, c.y, c.colour, c.heading).On(frame.data());
}

ProcessRun RunAndSignal(const Case& c, const fs::path& dir, int sig) {
  const std::string input = c.input != nullptr ? c.input : SpacesAfterTheRace();
  PutBytes(dir / "input.txt", std::vector<uint8_t>(input.begin(), input.end()));
  fs::create_directories(dir / "dumps");
  for (const auto& entry : fs::directory_iterator(dir / "dumps")) fs::remove(entry.path());
  const std::string dumps = DumpList();

  std::vector<std::string> args = {"zelk-headless", "--headless",    "--input", "input.txt", "--dump-dir",
                                   "dumps",         "--dump-frames", dumps,     "--seed",    "1"};
  if (c.autopilot) args.push_back("--autopilot");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  ProcessRun run;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(ZELK_HEADLESS_EXE, argv.data());
    ::_exit(127);
  }
  termios before{};
  ::tcgetattr(master, &before);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (Clock::now() < deadline && !run.sawScreen) {
    Drain(master, run.output);
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    run.sawScreen = ScreenShown(c, dir / "dumps");
    if (!run.sawScreen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto sent = Clock::now();
  if (!ended) {
    ::kill(pid, run.sawScreen ? sig : SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  run.msToExit = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  Drain(master, run.output);
  termios after{};
  ::tcgetattr(master, &after);
  run.termiosSame = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                    before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag;
  ::close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class ProcessSignalTest : public GameFolderTest {};

TEST_F(ProcessSignalTest, ASignalOnEachScreenEndsTheProcessCleanly) {
  for (int sig : {SIGINT, SIGTERM}) {
    for (const Case& c : CASES) {
      SCOPED_TRACE(std::string(c.what) + (sig == SIGINT ? ", SIGINT" : ", SIGTERM"));
      PutBytes(At("hiscore1.dat"), TableFrom(500.0));
      const ProcessRun run = RunAndSignal(c, dir_.Path(), sig);
      ASSERT_TRUE(run.sawScreen) << "the dumps never showed the screen; output: " << run.output;
      EXPECT_EQ(run.status, 128 + sig);
      EXPECT_EQ(run.output, "") << "nothing is printed on the way out";
      EXPECT_TRUE(run.termiosSame);
      EXPECT_LT(run.msToExit, 5000.0);
      EXPECT_EQ(Bytes(At("hiscore1.dat")), TableFrom(500.0));
      EXPECT_EQ(TempFilesIn(dir_.Path()), 0);
      std::printf("  %-14s %-7s ended %.1f ms after the signal\n", c.what,
                  sig == SIGINT ? "SIGINT" : "SIGTERM", run.msToExit);
    }
  }
}

// The one way out that prints: the closing screen, its colours reset at
// its end, the terminal's settings as they were.
TEST_F(ProcessSignalTest, EscOnTheTitleLeavesTheTerminalAsItWas) {
  const Case esc = {"esc", "100 down ESC\n102 up ESC\n", false, 100000, nullptr, 0, 0, 0};
  const ProcessRun run = RunAndSignal(esc, dir_.Path(), SIGTERM);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.termiosSame);
  ASSERT_NE(run.output.find("ZELK Racing"), std::string::npos) << run.output;
  const size_t lastColour = run.output.rfind("\x1b[");
  ASSERT_NE(lastColour, std::string::npos);
  EXPECT_EQ(run.output.compare(lastColour, 4, "\x1b[0m"), 0) << "the last colour code is not a reset";
}

}  // namespace
}  // namespace zelk::testing
