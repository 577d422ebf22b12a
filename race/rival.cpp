#include "race/rival.h"

#include "core/random.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/race_state.h"

namespace zelk::race {
namespace {

// A bend begins where the driver starts to steer after this many frames on
// a straight.
constexpr int STRAIGHT_FRAMES = 20;

uint32_t racesPrepared = 0;

// xorshift32: the rival's own numbers, so the game's generator (the engine
// sound's) draws the same with a rival as without.
uint32_t Next(RivalCar& r) {
  uint32_t x = r.random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return r.random = x;
}

bool Chance(RivalCar& r, int chance, int outOf) { return static_cast<int>(Next(r) % outOf) < chance; }

int Between(RivalCar& r, int low, int high) { return low + static_cast<int>(Next(r) % (high - low + 1)); }

// Spreads the seed's bits over the whole word; never 0 (xorshift stays 0).
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x == 0 ? 1 : x;
}

}  // namespace

const RivalSkill& SkillOf(Driver level) {
  const core::RivalLevel rival = IsRival(level) ? LevelOf(level) : core::RivalLevel::Ace;
  return core::FactsOf(rival).skill;
}

void ResetRivals() { racesPrepared = 0; }

void PrepareRivals(RaceState& race) {
  PrepareAutopilot(race);
  StartRivals(race.drivers);
}

void StartRivals(ComputerDrivers& drivers) {
  // The game's generator (the engine's rattle) and the races so far: both
  // differ from race to race and repeat with the run.
  ++racesPrepared;
  for (int k = 1; k <= 2; ++k) {
    drivers.rivals[k] = RivalCar{};
    drivers.rivals[k].random = Mix(core::RandomState() ^ Mix(racesPrepared * 2 + static_cast<uint32_t>(k)));
  }
}

CarInput DecideRivalInput(RaceState& race, int k, Driver level) {
  const RivalSkill& skill = SkillOf(level);
  RivalCar& r = race.drivers.rivals[k];
  CarInput keys = DecideInput(race, k, skill.topSpeed);
  if (race.cars[k].finished) return keys;

  const bool steering = keys.left || keys.right;
  if (r.lateFrames == 0 && steering && r.straightFrames >= STRAIGHT_FRAMES &&
      Chance(r, skill.lateTurnInChance, 100)) {
    r.lateFrames = Between(r, skill.lateFramesMin, skill.lateFramesMax);
  }
  r.straightFrames = steering ? 0 : r.straightFrames + 1;
  if (r.lateFrames > 0) {
    --r.lateFrames;
    keys.left = keys.right = false;
  }

  if (r.liftFrames == 0 && keys.accelerate && Chance(r, skill.liftChance, 10000)) {
    r.liftFrames = Between(r, skill.liftFramesMin, skill.liftFramesMax);
  }
  if (r.liftFrames > 0) {
    --r.liftFrames;
    keys.accelerate = false;
  }
  return keys;
}

}  // namespace zelk::race
