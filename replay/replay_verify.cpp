/*
 * Drives a recorded race again from its stored inputs and compares the race's hash with the file's
 * checksums on the way, stopping at the first that differs. The game's settings and random state
 * are borrowed for the run, so they are saved first and put back after it, on an exception too.
 */
#include "replay/replay_verify.h"

#include "core/random.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "race/car.h"
#include "race/race_phases.h"
#include "race/race_state.h"
#include "replay/replay_player.h"

namespace zelk::replay {

PlayedRace PlayThrough(const Replay& replay) {
  const core::GameSettings settings = core::gameSettings;
  const uint32_t random = core::RandomState();
  UseReplaySettings(replay);
  core::gameSettings.soundOn = false;

  PlayedRace played;
  try {
    race::RaceState race;
    race::PrepareRace(race);
    race::CountDown();
    // "GO!" where the file's race had it, the random generator too.
    race::StartRacingFrames(race, replay.clock);
    core::Randomize(replay.seed);
    size_t next = 0;
    const uint32_t frames = replay.Frames();
    const bool twoCars = replay.CarTwoRaces();
    for (uint32_t f = 0; f < frames; ++f) {
      if (race.raceOver) {
        played.endedEarly = true;
        break;
      }
      // Index 0 gets no input. Car 2's controls are read only when the replay has it racing.
      const race::CarInput inputs[3] = {{}, replay.controls[1][f], twoCars ? replay.controls[2][f] : race::CarInput{}};
      race::AdvanceRace(race, inputs);
      // Checks count finished frames: after f = 0 this is 1, so a check stored for frame 1 is
      // compared now.
      played.frames = f + 1;
      while (next < replay.checks.size() && replay.checks[next].frame < played.frames) ++next;
      if (next < replay.checks.size() && replay.checks[next].frame == played.frames &&
          race::HashRace(race::CaptureRace(race)) != replay.checks[next].hash) {
        played.matches = false;
        played.mismatchFrame = played.frames;
        break;
      }
    }
    played.car1Finished = race.cars[1].finished;
    played.car1Time = played.car1Finished ? race.cars[1].finishTime : 0;
  } catch (...) {
    core::gameSettings = settings;
    core::Randomize(random);
    throw;
  }
  dev::SpeakerOff();
  dev::ClearKeys();
  core::gameSettings = settings;
  core::Randomize(random);
  return played;
}

}  // namespace zelk::replay
