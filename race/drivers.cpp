#include "race/drivers.h"

#include "race/autopilot.h"
#include "race/demo_race.h"
#include "race/rival.h"

namespace zelk::race {

int remoteCar = 0;

Driver DriverOf(int k) {
  if (k == remoteCar) return Driver::Remote;
  if (demoRunning) return k == 1 ? Driver::Pro : Driver::Ace;
  const core::GameSettings& s = core::gameSettings;
  if (k == 1 || s.players == 2) return AutopilotEngaged(k) ? Driver::Autopilot : Driver::Player;
  return RivalDriver(s.rival);
}

namespace {

bool Computer(Driver d) { return d == Driver::Autopilot || IsRival(d); }

}  // namespace

void PrepareDrivers() {
  ForgetAutopilotPlan();
  if (Computer(DriverOf(1)) || Computer(DriverOf(2))) PrepareRivals();
}

void ReleaseDrivers() { ForgetAutopilotPlan(); }

void DriveByComputer(uint32_t frame, CarInput inputs[3]) {
  const Driver driver[3] = {Driver::None, DriverOf(1), DriverOf(2)};
  for (int k = 1; k <= 2; ++k) {
    if (!Computer(driver[k])) continue;
    // The first frame runs before the drivers look at the road.
    if (frame == 0) {
      inputs[k] = CarInput{};
    } else {
      inputs[k] = driver[k] == Driver::Autopilot ? DecideInput(k) : DecideRivalInput(k, driver[k]);
    }
  }
}

bool CarRaces(int k) { return (k == 1 || k == 2) && DriverOf(k) != Driver::None; }

bool TwoCarsRace() { return CarRaces(2); }

bool IsRival(Driver driver) {
  return driver == Driver::Rookie || driver == Driver::Pro || driver == Driver::Ace;
}

Driver RivalDriver(core::RivalLevel level) {
  switch (level) {
    case core::RivalLevel::Rookie:
      return Driver::Rookie;
    case core::RivalLevel::Pro:
      return Driver::Pro;
    case core::RivalLevel::Ace:
      return Driver::Ace;
    case core::RivalLevel::Off:
      break;
  }
  return Driver::None;
}

const char* DriverWord(Driver driver) {
  switch (driver) {
    case Driver::Player:
      return "player";
    case Driver::Autopilot:
      return "autopilot";
    case Driver::Rookie:
      return "rookie";
    case Driver::Pro:
      return "pro";
    case Driver::Ace:
      return "ace";
    case Driver::Remote:
      return "remote";
    case Driver::None:
      break;
  }
  return "none";
}

const char* RivalName(Driver driver) {
  switch (driver) {
    case Driver::Rookie:
      return "ROOKIE";
    case Driver::Pro:
      return "PRO";
    case Driver::Ace:
      return "ACE";
    default:
      break;
  }
  return "";
}

}  // namespace zelk::race
