// The game's settings: built-in defaults on every run, changed on the options
// screen (the command line may give them other starting values).
#pragma once

#include <cstdint>
#include <string>

#include "core/rival_levels.h"

namespace zelk::core {

// The game's tracks, numbered 1..TRACK_COUNT.
constexpr int TRACK_COUNT = 3;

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
};

extern GameSettings gameSettings;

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
