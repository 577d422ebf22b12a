#include "race/race_loop.h"

#include "dev/speaker.h"
#include "race/drivers.h"
#include "race/race_phases.h"
#include "race/race_results.h"
#include "race/race_sessions.h"
#include "race/race_state.h"
#include "race/results_file.h"

namespace zelk::race {

void RunRace() {
  RaceState race;
  PrepareRace(race);
  for (RaceSession* session : RaceSessions()) session->CountdownStarts(race);
  CountDown();
  RunFrameLoop(race);
  ReleaseDrivers();
  dev::SpeakerOff();
  // Left by Esc unless every racing car had finished and stopped.
  WriteRaceResult(race, !race.raceOver);
  ShowRaceResults(race);
  ReportResultsFileFailure();
}

}  // namespace zelk::race
