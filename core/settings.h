// The game's settings: built-in defaults on every run, changed on the options
// screen (the command line may give them other starting values).
#pragma once

#include <cstdint>
#include <string>

#include "core/rival_levels.h"

namespace zelk::core {

// The game's tracks, numbered 1..TRACK_COUNT.
constexpr int TRACK_COUNT = 3;

// A player's five driving keys, as set-1 scan codes: the key setup and the
// settings file change them; a car reads its player's through them.
struct DrivingKeys {
  uint16_t left = 0;
  uint16_t right = 0;
  uint16_t accelerate = 0;
  uint16_t brake = 0;
  uint16_t reverse = 0;
  friend bool operator==(const DrivingKeys&, const DrivingKeys&) = default;
};

// Player 1 drives with S, F, A, Z and X; player 2 with the arrows, Ctrl and
// Alt (set-1 codes).
inline constexpr DrivingKeys DEFAULT_KEYS[3] = {
    {0, 0, 0, 0, 0},
    {0x1F, 0x21, 0x1E, 0x2C, 0x2D},
    {0x4B, 0x4D, 0x1D, 0x38, 0x50},
};

struct GameSettings {
  int16_t players = 1;      // 1 or 2
  int16_t trackNumber = 1;  // 1..3
  int16_t laps = 3;         // 3, 6 or 9
  bool soundOn = true;
  bool lakrisOn = true;  // skid marks
  std::string trackFileName = "bana1.lev";
  RivalLevel rival = RivalLevel::Off;  // counts in one-player races only
  // The best replay of the track and laps drives a see-through car in
  // one-player races without a rival.
  bool ghostOn = true;
  // With a world records server: the ghost is the world record's replay
  // (GHOST : WORLD), when ghostOn.
  bool worldGhost = false;
  // The world records server ("http://..."); empty: none, and nothing of
  // the world records shows.
  std::string recordsServer;
  // keys[1] player 1's, keys[2] player 2's.
  DrivingKeys keys[3] = {DEFAULT_KEYS[0], DEFAULT_KEYS[1], DEFAULT_KEYS[2]};
  // keyHintShown[k]: player k has finished a race, so their keys are no
  // longer shown over the track while a race counts down.
  bool keyHintShown[3] = {false, false, false};
  // autopilot[k]: the computer drives player k's car in the races set up
  // from now on (car 2 only in a two-player race). The run's own choice
  // (--autopilot): never saved, and kept when the rest is reset.
  bool autopilot[3] = {false, false, false};
};

extern GameSettings gameSettings;

// Puts the settings' defaults in place (one player, three laps on track 1,
// sound and skid marks on), keeping the run's autopilot.
void ResetGameSettings();

// A race run on settings that are not the player's (the title's demo, an
// online race on the host's choices) borrows the race's fields of
// gameSettings while it lives: the track, the laps, the skid marks and the
// players. The player's own values come back when it ends; whatever else
// changes meanwhile (the sound, toggled in the race) stays as it is.
class BorrowedRaceSettings {
 public:
  BorrowedRaceSettings(int track, int laps, bool lakris, int players);
  ~BorrowedRaceSettings();
  BorrowedRaceSettings(const BorrowedRaceSettings&) = delete;
  BorrowedRaceSettings& operator=(const BorrowedRaceSettings&) = delete;

 private:
  friend GameSettings PlayerSettings();
  GameSettings own_;
  BorrowedRaceSettings* outer_;
};

// The settings as the player chose them: gameSettings, with the race's
// fields the player's own while a race borrows them. What the settings file
// keeps.
GameSettings PlayerSettings();

// "bana" + the track number + ".lev".
std::string TrackFileNameFor(int trackNumber);

}  // namespace zelk::core
