/*
 * Settles who drives each car and puts computed controls in place of the keyboard's. One rule,
 * DriverFor, answers both from the settings, before a race exists, and from a race's own copy, so
 * a setting changed in mid-race swaps no driver. Planning follows that answer: PlanAheadFor needs
 * the track already in the background buffer, PrepareDrivers comes before the frames,
 * DriveByComputer runs during them and ReleaseDrivers ends it.
 */
#include "race/drivers.h"

#include <vector>

#include "core/pictures.h"
#include "gfx/buffers.h"
#include "race/autopilot.h"
#include "race/race_state.h"
#include "race/rival.h"
#include "race/track_data.h"

namespace zelk::race {

namespace {

// The order of the tests is the precedence: the remote car, then the demo's fixed pair, then
// players and the autopilot. The rival level is reached last, so it counts only for car 2 of a
// one-player race.
Driver DriverFor(int k, int players, core::RivalLevel rival, const WhoDrives& who) {
  if (k == who.remoteCar) return Driver::Remote;
  if (who.demo) return k == 1 ? Driver::Pro : Driver::Ace;
  if (k == 1 || players == 2) return (k == 1 || k == 2) && who.autopilot[k] ? Driver::Autopilot : Driver::Player;
  return RivalDriver(rival);
}

bool Computer(Driver d) { return d == Driver::Autopilot || IsRival(d); }

}  // namespace

Driver DriverOf(int k) {
  const core::GameSettings& settings = core::gameSettings;
  return DriverFor(k, settings.players, settings.rival, {.autopilot = {false, settings.autopilot[1], settings.autopilot[2]}});
}

Driver DriverOf(const RaceState& race, int k) { return DriverFor(k, race.players, race.rival, race.whoDrives); }

WhoDrives WithSettingsAutopilot(const WhoDrives& who) {
  // Joined with OR: the settings can add an autopilot but cannot take away one that `who` already
  // has.
  WhoDrives all = who;
  for (int k = 1; k <= 2; ++k) all.autopilot[k] = who.autopilot[k] || core::gameSettings.autopilot[k];
  return all;
}

void PlanAheadFor(const WhoDrives& who) {
  const core::GameSettings& settings = core::gameSettings;
  const WhoDrives all = WithSettingsAutopilot(who);
  if (Computer(DriverFor(1, settings.players, settings.rival, all)) ||
      Computer(DriverFor(2, settings.players, settings.rival, all))) {
    PlanTrackAhead(gfx::BackgroundBuffer, TrackDataOf(gfx::BackgroundBuffer));
  }
}

void PrepareDrivers(RaceState& race) {
  // Dropped even when no computer drives this race, so no plan is carried over from the one
  // before.
  ForgetAutopilotPlan();
  if (Computer(DriverOf(race, 1)) || Computer(DriverOf(race, 2))) PrepareRivals(race);
}

void ReleaseDrivers() { ForgetAutopilotPlan(); }

void PlanTracksAhead() {
  if (!AutopilotEngaged(1) && !AutopilotEngaged(2)) return;
  std::vector<uint8_t> file;
  for (int t = 1; t <= core::TRACK_COUNT; ++t) {
    // A track file that cannot be read is passed over and the others are still planned.
    if (core::ReadTrackFile(core::TrackFileNameFor(t), file))
      PlanTrack(file.data(), TrackDataOf(file.data()));
  }
}

void DriveByComputer(RaceState& race, uint32_t frame, CarInput inputs[3]) {
  const Driver driver[3] = {Driver::None, DriverOf(race, 1), DriverOf(race, 2)};
  for (int k = 1; k <= 2; ++k) {
    // A player's or the remote car keeps the controls already in `inputs`.
    if (!Computer(driver[k])) continue;
    // The first frame runs before the drivers look at the road.
    if (frame == 0) {
      inputs[k] = CarInput{};
    } else {
      inputs[k] = driver[k] == Driver::Autopilot ? DecideInput(race, k) : DecideRivalInput(race, k, driver[k]);
    }
  }
}

bool CarRaces(int k) { return (k == 1 || k == 2) && DriverOf(k) != Driver::None; }

bool TwoCarsRace() { return CarRaces(2); }

bool IsRival(Driver driver) {
  return driver == Driver::Rookie || driver == Driver::Pro || driver == Driver::Ace;
}

Driver RivalDriver(core::RivalLevel level) {
  if (core::FactsOf(level).level == core::RivalLevel::Off) return Driver::None;
  // Steps above Rookie are the same in both enums: Ace is two above, so 3 + 2 gives Driver::Ace,
  // 5.
  return static_cast<Driver>(static_cast<int>(Driver::Rookie) + static_cast<int>(level) -
                             static_cast<int>(core::RivalLevel::Rookie));
}

core::RivalLevel LevelOf(Driver driver) {
  if (!IsRival(driver)) return core::RivalLevel::Off;
  return static_cast<core::RivalLevel>(static_cast<int>(core::RivalLevel::Rookie) + static_cast<int>(driver) -
                                       static_cast<int>(Driver::Rookie));
}

const char* DriverWord(Driver driver) {
  switch (driver) {
    case Driver::Player:
      return "player";
    case Driver::Autopilot:
      return "autopilot";
    case Driver::Remote:
      return "remote";
    case Driver::None:
      return "none";
    default:
      break;
  }
  // Only the three rivals get here; their words come from the level table.
  return core::RivalWord(LevelOf(driver));
}

const char* RivalName(Driver driver) { return IsRival(driver) ? core::RivalName(LevelOf(driver)) : ""; }

}  // namespace zelk::race
