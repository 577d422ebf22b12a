// The replay file: a race kept as its track, its settings and the drivers'
// controls of every racing frame, with the race's checksum now and then to
// tell a replay that no longer plays the race it was made from.
// docs/replay-format.md describes the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"
#include "race/car_input.h"
#include "race/race_clock.h"

namespace zelk::replay {

constexpr uint8_t MAGIC[8] = {'Z', 'E', 'L', 'K', 'R', 'P', 'L', 0x1A};
constexpr uint16_t FORMAT_VERSION = 1;
// The race's checksum is kept every this many frames, and after the last.
// A replay holds at most race::MAX_RACE_FRAMES frames, and at least one
// checksum for every CHECK_EVERY of them.
constexpr uint32_t CHECK_EVERY = 70;

// The race's checksum after `frame` racing frames.
struct StateCheck {
  uint32_t frame = 0;
  uint64_t hash = 0;
  friend bool operator==(const StateCheck&, const StateCheck&) = default;
};

// How a car's race went, as far as its file tells.
struct CarResult {
  bool finished = false;
  uint32_t finishTime = 0;  // ticks of 1/100 s
  std::string name;         // the driver's name (code page 437)
  friend bool operator==(const CarResult&, const CarResult&) = default;
};

struct Replay {
  std::string gameVersion;
  int trackNumber = 1;
  std::string trackFile;  // "bana1.lev"
  uint32_t trackSize = 0;
  uint32_t trackCrc = 0;  // CRC-32 of the whole track file
  int players = 1;
  int laps = 3;
  bool lakrisOn = true;
  // The computer driver of car 2 in a one-player race (off: none).
  core::RivalLevel rival = core::RivalLevel::Off;
  uint32_t seed = 0;  // the random generator where it stood at "GO!"
  race::RaceClockStart clock;
  int16_t winner = 0;
  CarResult cars[3];  // 1 and 2
  // The controls of each racing frame: controls[k][f] for car k (1, 2) in
  // frame f; car 2's only when it raced.
  std::vector<race::CarInput> controls[3];
  std::vector<StateCheck> checks;

  uint32_t Frames() const { return static_cast<uint32_t>(controls[1].size()); }
  // Car 2 raced: a two-player race, or a rival drove it.
  bool CarTwoRaces() const { return players == 2 || rival != core::RivalLevel::Off; }
  friend bool operator==(const Replay&, const Replay&) = default;
};

std::vector<uint8_t> EncodeReplay(const Replay& replay);

// Why a file is not a replay that can be played.
enum class ReplayProblem { None, NotAReplay, Short, Damaged, UnknownVersion, Malformed };

struct Decoded {
  ReplayProblem problem = ReplayProblem::None;
  std::string detail;  // what exactly, for the message
  Replay replay;
};

// Checks every length and value before it uses it: anything but a whole,
// undamaged replay of this format is refused with its problem.
Decoded DecodeReplay(const uint8_t* bytes, size_t size);

// The reason as the player reads it, after the file's name: "is damaged".
std::string DescribeProblem(ReplayProblem problem, const std::string& detail);

}  // namespace zelk::replay
