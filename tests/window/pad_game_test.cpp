// The whole game played with two virtual pads: the hiscores opened and left,
// the options walked (two players, and player 2's keys rebound on the
// keyboard), a race started with Start and driven by both pads to the end,
// the results and the hiscores left with Start, and the game left with B.
// The cars are steered by the game's own autopilot, but only through the
// pads' buttons and sticks; the keyboard types the new keys and the names,
// nothing else, and pad 2 enters the second name.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "headless_fixture.h"
#include "live_race.h"
#include "pad_machine.h"
#include "platform/faces/keys.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/race_loop.h"
#include "shell/startup.h"
#include "tools/soak/screen_probe.h"

namespace zelk::testing {
namespace {

using GameScreen = soak::Screen;

// Player 2's new keys: J, L, I, K, M.
constexpr uint8_t NEW_KEYS[5] = {36, 38, 23, 37, 50};

class PadPlayer : public PadMachine {
 public:
  PadPlayer() : PadMachine(WithFrameLimit()) {
    beforePads = [this] { DriveRace(); };
  }

  VirtualPad one, two;
  std::vector<GameScreen> seen;
  std::bitset<128> raceKeys;  // every key down at a retrace of the race
  bool quitWithB = false;

 protected:
  void Present() override {
    ReleaseDue();
    const GameScreen now = soak::ProbeScreen(*this);
    if (seen.empty() || seen.back() != now) {
      seen.push_back(now);
      onScreen_ = 0;
      if (now == GameScreen::Options) ++optionsVisits_;
    }
    ++onScreen_;
    Act(now);
  }

 private:
  void Act(GameScreen now) {
    const uint64_t t = onScreen_;
    switch (now) {
      case GameScreen::Title:
        // Each after the fade-in or the wipe of the table.
        if (t == 150 && !tableSeen_) Tap(two, SDL_CONTROLLER_BUTTON_Y);                        // H
        if (t == 150 && tableSeen_ && optionsVisits_ == 0) Tap(one, SDL_CONTROLLER_BUTTON_X);  // F2
        if (t == 20 && optionsVisits_ == 2 && !raced_) Tap(two, SDL_CONTROLLER_BUTTON_START);
        if (t == 150 && hiscoresLeft_) {
          Tap(two, SDL_CONTROLLER_BUTTON_B);  // Esc: the game ends
          quitWithB = true;
        }
        break;
      case GameScreen::Options:
        if (optionsVisits_ == 1) {
          // Down to PLAYERS, Enter, down to SETUP KEYS : PLAYER2, Enter.
          if (t == 10 || t == 20 || t == 30 || t == 40 || t == 60 || t == 70) {
            Tap(one, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
          }
          if (t == 50 || t == 80) Tap(one, SDL_CONTROLLER_BUTTON_A);
        } else if (t == 10) {
          Tap(two, SDL_CONTROLLER_BUTTON_B);
        }
        break;
      case GameScreen::KeySetup:
        if (t % 10 == 0 && t / 10 <= 5) TapKey(NEW_KEYS[t / 10 - 1]);
        break;
      case GameScreen::Race:
        raced_ = true;
        for (int k = 0; k < 128; ++k) {
          if (dev::KeyDown[k] == 1) raceKeys.set(k);
        }
        break;
      case GameScreen::RaceStatistics:
        if (t % 40 == 30) Tap(one, SDL_CONTROLLER_BUTTON_START);
        break;
      case GameScreen::NameEntry:
        // One entry after the other, with no screen between them: the
        // first typed on the keyboard, the second with pad 2.
        if (t == 10) Tap(one, SDL_CONTROLLER_BUTTON_A);  // no Enter here, and no letter shown to take
        if (t == 30) Type("PAD ONE");
        if (t == 40) TapKey(dev::KEY_ENTER);
        if (t >= 60 && (t - 60) % 6 == 0 && (t - 60) / 6 < PadName().size())
          Tap(two, PadName()[(t - 60) / 6]);
        break;
      case GameScreen::Hiscores:
        tableSeen_ = true;
        if (t == 30) {
          Tap(two, SDL_CONTROLLER_BUTTON_START);
          hiscoresLeft_ = raced_;
        }
        break;
      default:
        break;
    }
  }

  // "PAX", the X taken back with B, then "D" and Start: up shows A and
  // steps on, A takes the letter shown.
  static const std::vector<SDL_GameControllerButton>& PadName() {
    static const std::vector<SDL_GameControllerButton> buttons = [] {
      std::vector<SDL_GameControllerButton> b;
      auto letter = [&b](int steps) {
        for (int i = 0; i <= steps; ++i) b.push_back(SDL_CONTROLLER_BUTTON_DPAD_UP);
      };
      letter('P' - 'A');
      b.push_back(SDL_CONTROLLER_BUTTON_A);
      letter(0);
      b.push_back(SDL_CONTROLLER_BUTTON_A);
      letter('X' - 'A');
      b.push_back(SDL_CONTROLLER_BUTTON_B);
      letter('D' - 'A');
      b.push_back(SDL_CONTROLLER_BUTTON_START);
      return b;
    }();
    return buttons;
  }

  static platform::MachineConfig WithFrameLimit() {
    platform::MachineConfig config = QuietConfig();
    config.frameLimit = 60000;  // a way out should the play go wrong
    return config;
  }

  // The autopilot's hands on the pads: D-pad and A on pad 1, stick and
  // right trigger on pad 2, brake on B and on the left trigger.
  void DriveRace() {
    race::RaceState* race = live.Now();
    if (!platform::TheKeys().Racing() || race == nullptr) {
      if (driving_) Hands(AllUp(), AllUp());
      driving_ = false;
      return;
    }
    if (!driving_) race::PrepareAutopilot(*race);
    driving_ = true;
    Hands(race::DecideInput(*race, 1), race::DecideInput(*race, 2));
  }
  static race::CarInput AllUp() { return {}; }
  void Hands(const race::CarInput& k1, const race::CarInput& k2) {
    one.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, k1.left);
    one.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, k1.right);
    one.Button(SDL_CONTROLLER_BUTTON_A, k1.accelerate);
    one.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, k1.brake ? 32767 : 0);
    one.Button(SDL_CONTROLLER_BUTTON_X, k1.reverse);
    two.Axis(SDL_CONTROLLER_AXIS_LEFTX, k2.left ? -32768 : k2.right ? 32767 : 0);
    two.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, k2.accelerate ? 32767 : 0);
    two.Button(SDL_CONTROLLER_BUTTON_B, k2.brake);
    two.Button(SDL_CONTROLLER_BUTTON_X, k2.reverse);
  }

  void Tap(VirtualPad& pad, SDL_GameControllerButton b) {
    pad.Button(b, true);
    padReleases_.push_back({Frame() + 3, &pad, b});
  }
  void TapKey(uint8_t code) {
    Keyboard(code);
    keyReleases_.push_back({Frame() + 2, code});
  }
  void ReleaseDue() {
    for (size_t i = 0; i < padReleases_.size();) {
      if (padReleases_[i].frame <= Frame()) {
        padReleases_[i].pad->Button(padReleases_[i].button, false);
        padReleases_.erase(padReleases_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    for (size_t i = 0; i < keyReleases_.size();) {
      if (keyReleases_[i].first <= Frame()) {
        Keyboard(static_cast<uint8_t>(keyReleases_[i].second | 0x80));
        keyReleases_.erase(keyReleases_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }

  struct PadRelease {
    uint64_t frame;
    VirtualPad* pad;
    SDL_GameControllerButton button;
  };
  std::vector<PadRelease> padReleases_;

 public:
  LiveRace live;

 private:
  std::vector<std::pair<uint64_t, uint8_t>> keyReleases_;
  uint64_t onScreen_ = 0;
  int optionsVisits_ = 0;
  bool tableSeen_ = false;
  bool raced_ = false;
  bool driving_ = false;
  bool hiscoresLeft_ = false;
};

// The names in a hiscore file that start with "PAD", in the file's order
// (262-byte entries, each a length byte and the name first).
std::string HiscoreNames(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> names;
  for (size_t at = 0; at + 262 <= bytes.size(); at += 262) {
    const std::string name = bytes.substr(at + 1, static_cast<uint8_t>(bytes[at]));
    if (name.rfind("PAD", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
  return all;
}

std::string Names(const std::vector<GameScreen>& screens) {
  std::string s;
  for (GameScreen x : screens) s += std::string(s.empty() ? "" : ", ") + soak::ScreenName(x);
  return s;
}

TEST(PadGame, TwoPadsWalkTheMenusAndDriveBothCarsThroughAWholeRace) {
  TempDir dir;
  dir.CopyGameData();
  int code = -1;
  {
    PadPlayer player;
    platform::SetMachine(&player);
    code = shell::RunProgram();
    platform::SetMachine(nullptr);

    const std::string way = Names(player.seen);
    EXPECT_EQ(code, 0) << way;
    EXPECT_TRUE(player.quitWithB) << way;
    EXPECT_EQ(way.substr(0, way.find(", countdown")),
              "title, hiscores, title, options, key setup, options, title");
    EXPECT_LT(player.Frame(), 60000u) << "the run ran out of frames: " << way;
    // Two players, player 2 on the new keys.
    EXPECT_EQ(core::gameSettings.players, 2);
    const core::DrivingKeys& c2 = core::gameSettings.keys[2];
    EXPECT_EQ(c2.left, NEW_KEYS[0]);
    EXPECT_EQ(c2.right, NEW_KEYS[1]);
    EXPECT_EQ(c2.accelerate, NEW_KEYS[2]);
    EXPECT_EQ(c2.brake, NEW_KEYS[3]);
    EXPECT_EQ(c2.reverse, NEW_KEYS[4]);
    // Both cars went the distance.
    for (int k = 1; k <= 2; ++k) {
      EXPECT_TRUE(player.live.Last().cars[k].finished) << "car " << k << ": " << way;
      EXPECT_EQ(player.live.Last().cars[k].lapCount, 3) << "car " << k;
    }
    EXPECT_NE(player.live.Last().winner, 0);
    // Pad 2 held player 2's new keys, pad 1 player 1's; player 2's old
    // accelerate and turn keys were never down.
    const std::bitset<128>& keys = player.raceKeys;
    EXPECT_TRUE(keys[30]) << "car 1's accelerate (A)";
    EXPECT_TRUE(keys[31] || keys[33]) << "car 1's turn keys (S, F)";
    EXPECT_TRUE(keys[NEW_KEYS[2]]) << "car 2's new accelerate (I)";
    EXPECT_TRUE(keys[NEW_KEYS[0]] || keys[NEW_KEYS[1]]) << "car 2's new turn keys (J, L)";
    EXPECT_FALSE(keys[29] || keys[75] || keys[77]) << "car 2's old keys";
    // One name typed on the keyboard (had the pad's A been Enter there, a
    // name would be empty and the other in the wrong place), one with the pad.
    EXPECT_EQ(HiscoreNames(dir.Path() / "hiscore1.dat"), "PAD, PAD ONE") << way;
  }
}

}  // namespace
}  // namespace zelk::testing
