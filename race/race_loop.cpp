#include "race/race_loop.h"

#include "dev/speaker.h"
#include "race/drivers.h"
#include "race/race_phases.h"
#include "race/race_results.h"
#include "race/race_sessions.h"
#include "race/results_file.h"

namespace zelk::race {

int16_t winner = 0;
bool raceOver = false;
std::string winnerName;
std::string loserName;
int32_t lightCounter = 0;
uint32_t raceFrame = 0;
bool racing = false;

void RunRace() {
  PrepareRace();
  for (RaceSession* session : RaceSessions()) session->CountdownStarts();
  CountDown();
  RunFrameLoop();
  ReleaseDrivers();
  dev::SpeakerOff();
  // Left by Esc unless every racing car had finished and stopped.
  WriteRaceResult(!raceOver);
  ShowRaceResults();
  ReportResultsFileFailure();
}

}  // namespace zelk::race
