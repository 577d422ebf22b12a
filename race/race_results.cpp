#include "race/race_results.h"

#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_name.h"
#include "hiscore/hiscore_screen.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_state.h"
#include "race/race_sessions.h"
#include "text/draw_text.h"
#include "text/enter_text.h"

namespace zelk::race {
namespace {

constexpr uint8_t TITLE_COLOUR = 252;
constexpr uint8_t LABEL_COLOUR = 247;
constexpr uint8_t VALUE_COLOUR = 248;
constexpr uint8_t RED_COLOUR = 248;
constexpr uint8_t YELLOW_COLOUR = 251;
constexpr uint8_t PROMPT_COLOUR = 255;
constexpr uint8_t NAME_COLOUR = 249;
constexpr int NAME_X = 135;
constexpr int NAME_Y = 85;
constexpr int LABEL_X = 20;
constexpr int VALUE_X = 270;

void WaitForSpace() { dev::WaitForKeyPressAndRelease(dev::KEY_SPACE); }

void DrawContinuePrompt() { text::DrawText(60, 192, TITLE_COLOUR, "PRESS SPACE TO CONTINUE..."); }

// A time in ticks, shown in seconds.
void DrawTimeRow(int y, const char* label, double ticks) {
  text::DrawText(LABEL_X, y, LABEL_COLOUR, label);
  text::DrawReal(VALUE_X, y, VALUE_COLOUR, ticks / 100.0);
}

// The winner's screen says "BEST LAP TIM", the other car's "BEST TIME".
void DrawStatisticsRows(const Car& car, const char* bestLabel) {
  const int laps = core::gameSettings.laps;
  DrawTimeRow(84, "TOTAL TIME       :", car.finishTime);
  DrawTimeRow(98, bestLabel, car.bestLapTime);
  DrawTimeRow(112, "WORST TIME       :", car.worstLapTime);
  DrawTimeRow(126, "AVERAGE LAP TIME :", static_cast<double>(car.finishTime) / laps);
}

uint8_t CarColour(int k) { return k == 1 ? RED_COLOUR : YELLOW_COLOUR; }

// A computer rival is named by its level, centred on the line: "THE WINNER
// IS ACE".
bool DrawRivalLine(const RaceState& race, int k, const char* opening) {
  const Driver driver = DriverOf(race, k);
  if (!IsRival(driver)) return false;
  const std::string line = std::string(opening) + RivalName(driver);
  const int x = (gfx::SCREEN_WIDTH - text::GLYPH_ADVANCE * static_cast<int>(line.size())) / 2;
  text::DrawText(x, 64, CarColour(k), line);
  return true;
}

void DrawWinnerStatistics(const RaceState& race, int w) {
  text::DrawText(100, 50, TITLE_COLOUR, "RACE STATISTICS...");
  if (TwoCarsRace() && !DrawRivalLine(race, w, "THE WINNER IS ")) {
    if (w == 1) text::DrawText(80, 64, RED_COLOUR, "THE WINNER IS THE RED CAR");
    if (w == 2) text::DrawText(70, 64, YELLOW_COLOUR, "THE WINNER IS THE YELLOW CAR");
  }
  DrawStatisticsRows(race.cars[w], "BEST LAP TIM     :");
}

void DrawOtherCarStatistics(const RaceState& race, int o) {
  gfx::RestoreScreen();
  text::DrawText(100, 50, TITLE_COLOUR, "RACE STATISTICS...");
  if (!DrawRivalLine(race, o, "THE LOOSER IS ")) {
    if (o == 1) text::DrawText(80, 64, RED_COLOUR, "THE LOOSER IS THE RED CAR");
    if (o == 2) text::DrawText(70, 64, YELLOW_COLOUR, "THE LOOSER IS THE YELLOW CAR");
  }
  DrawStatisticsRows(race.cars[o], "BEST TIME        :");
}

// Car k's try for the table of the current laps; the name typed goes into
// `name`. The file is read anew each time: it may hold the winner's entry.
void TryForHiscore(const RaceState& race, int k, std::string& name) {
  // Only people enter the table: a rival never asks for a name, and the
  // other machine's player enters it on their own machine.
  const Driver driver = DriverOf(race, k);
  if (IsRival(driver) || driver == Driver::Remote) return;
  const Car& car = race.cars[k];
  const int entries = hiscore::ReadHiscores();
  const double seconds = car.finishTime / 100.0;
  if (!hiscore::Qualifies(seconds, entries)) return;
  gfx::RestoreScreen();
  dev::ClearKeys();
  text::DrawText(111, 45, TITLE_COLOUR, "CONGRATULATION");
  if (k == 1) text::DrawText(76, 65, RED_COLOUR, "RED CAR MADE A NICE RACE");
  if (k == 2) text::DrawText(65, 65, YELLOW_COLOUR, "YELLOW CAR MADE A NICE RACE");
  text::DrawText(20, 85, PROMPT_COLOUR, "ENTER YOUR NAME:");
  text::EnterText(NAME_X, NAME_Y, hiscore::NAME_LENGTH, NAME_COLOUR, name);
  hiscore::ReplaceTenthHiscore(name, seconds);
  hiscore::SortHiscoreFile();
  hiscore::showHiscoresAfterRace = true;
  for (RaceSession* s : std::vector<RaceSession*>(RaceSessions()))
    s->NameEntered(k, name, car.finishTime);
}

}  // namespace

void ShowRaceStatistics(const RaceState& race, void (*wait)()) {
  const Car* cars = race.cars;
  const int laps = core::gameSettings.laps;
  const int w = race.winner;
  const int o = w == 1 ? 2 : 1;
  core::LoadPicture("ZELKburn.bin", gfx::BackgroundBuffer);
  core::ShowPicture(gfx::BackgroundBuffer);

  if (w == 0) {
    text::DrawText(110, 70, LABEL_COLOUR, "RACE SKIPPED...");
  } else {
    DrawWinnerStatistics(race, w);
    DrawContinuePrompt();
    wait();
    if (TwoCarsRace() && cars[o].finished) DrawOtherCarStatistics(race, o);
  }

  // The skipped screen shows its prompt for the first time here; a
  // statistics screen has it drawn over itself. Only a skipped race and the
  // other car's screen wait here: the winner's alone has had its wait.
  DrawContinuePrompt();
  if (w == 0 || cars[o].lapCount >= laps) wait();
}

EnteredNames ShowRaceResults(const RaceState& race) {
  const Car* cars = race.cars;
  const int laps = core::gameSettings.laps;
  const int w = race.winner;
  // The car that did not win. A race given up before anyone finished has
  // no winner and no other car either; the index still names a car.
  const int o = w == 1 ? 2 : 1;
  ShowRaceStatistics(race, &WaitForSpace);

  EnteredNames names;
  if (w != 0 && cars[w].lapCount == laps) TryForHiscore(race, w, names.winner);
  if (w != 0 && cars[o].lapCount == laps) TryForHiscore(race, o, names.loser);

  gfx::RestoreScreen();
  if (hiscore::showHiscoresAfterRace) {
    hiscore::ShowHiscores();
    hiscore::showHiscoresAfterRace = false;
  }
  dev::ClearKeys();
  return names;
}

}  // namespace zelk::race
