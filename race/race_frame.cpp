// The frame loop of a race: one pass a displayed frame. The cars are drawn,
// then moved, then the loop waits for the retrace and erases them, so the
// display always shows them where they were drawn.
#include <vector>

#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "gfx/buffers.h"
#include "gfx/car_rasterizer.h"
#include "gfx/screen.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/car_dynamics.h"
#include "race/car_input.h"
#include "race/drivers.h"
#include "race/engine_sound.h"
#include "race/lap_progress.h"
#include "race/race_clock.h"
#include "race/race_display.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/race_sessions.h"
#include "race/race_state.h"
#include "race/skid_marks.h"

namespace zelk::race {
namespace {

// The last of the start light's images, and its bottom row.
constexpr int LIGHT_IMAGE_X = (gfx::LIGHT_IMAGES - 1) * gfx::LIGHT_WIDTH;
constexpr int LIGHT_LAST_ROW = gfx::LIGHT_HEIGHT - 1;
constexpr double STOPPED_SPEED = 0.01;

// From the 54th racing frame on, the last light image slides up a row a
// frame and the track shows again below it.
void SlideStartLight(RaceState& race) {
  if (race.lightCounter >= 0 && race.lightCounter <= LIGHT_LAST_ROW) {
    const int c = race.lightCounter;
    gfx::CopyRect(gfx::SheetBuffer, LIGHT_IMAGE_X, LIGHT_LAST_ROW - c, 0, 0, gfx::LIGHT_WIDTH, c + 1);
    gfx::CopyRect(gfx::BackgroundBuffer, 0, c, 0, c, gfx::LIGHT_WIDTH, 1);
  }
  --race.lightCounter;
}

// Moves each car with its driver's controls, lays its skid marks and tests
// it against the lines. Car 1 lays its marks before its lap test, car 2
// after it; neither reads what the other writes. Car 2 races with a second
// player, the autopilot or a rival at its wheel.
void MoveRacingCars(RaceState& race, const CarInput inputs[3]) {
  const bool marks = race.lakrisOn;
  MoveCar(race, 1, inputs[1]);
  if (marks) LaySkidMarks(race.cars[1]);
  CheckLapProgress(race, 1);
  if (!race.twoCars) return;
  MoveCar(race, 2, inputs[2]);
  CheckLapProgress(race, 2);
  if (marks) LaySkidMarks(race.cars[2]);
}

// The race is over once every racing car has finished and stopped. Speeds
// are signed: a car rolling backwards counts as stopped.
bool EveryRacingCarDone(const RaceState& race) {
  const Car& car1 = race.cars[1];
  const Car& car2 = race.cars[2];
  if (race.twoCars) {
    return car1.finished && car2.finished && car1.speed < STOPPED_SPEED && car2.speed < STOPPED_SPEED;
  }
  return car1.finished && car1.speed < STOPPED_SPEED;
}

// The sessions as they stand when called: one may leave during a call.
std::vector<RaceSession*> Sessions() { return RaceSessions(); }

// "GO!": the clock starts from where the timer and the display stand now,
// unless a session (a replay) starts it where its race started it.
void BeginRacing(RaceState& race) {
  StartRacingFrames(race, RaceClockStartsNow());
  for (RaceSession* s : Sessions()) s->RaceStarts(race);
  race.clock = RaceClockAt(race.clockStart, 0);
}

bool SessionStopsRace() {
  bool stop = false;
  for (RaceSession* s : Sessions()) stop = s->StopsRace() || stop;
  return stop;
}

}  // namespace

void GatherInputs(RaceState& race, uint32_t frame, CarInput inputs[3]) {
  for (int k = 1; k <= 2; ++k) inputs[k] = ReadCarKeys(core::gameSettings.keys[k]);
  DriveByComputer(race, frame, inputs);
}

void DrawRacingCars(RaceState& race) {
  DrawRaceCar(race, 1);
  if (race.twoCars) DrawRaceCar(race, 2);
}

void EraseRacingCars(const RaceState& race) {
  gfx::RestoreCarBackground(race.dirtyRects[1]);
  if (race.twoCars) gfx::RestoreCarBackground(race.dirtyRects[2]);
}

void RacingFrameSound(const RaceState& race) {
  // Minus, then plus, so both held leave the sound on.
  if (dev::SoundOffKeyDown()) {
    core::gameSettings.soundOn = false;
    dev::SpeakerOff();
  }
  if (dev::SoundOnKeyDown()) core::gameSettings.soundOn = true;
  if (core::gameSettings.soundOn) PlayEngineTone(race);
}

void StartRacingFrames(RaceState& race, const RaceClockStart& start) {
  race.lightCounter = LIGHT_START;
  race.frame = 0;
  race.clockStart = start;
  race.clock = RaceClockAt(race.clockStart, 0);
}

void RacingFrameBeforeRetrace(RaceState& race, const CarInput inputs[3]) {
  SlideStartLight(race);
  DrawRacingCars(race);
  DrawRaceDisplay(race);
  MoveRacingCars(race, inputs);
  if (EveryRacingCarDone(race)) race.raceOver = true;
  // Last, over the frame as the race left it, and first to go.
  if (gfx::carOutline) gfx::DrawCarOutlines();
}

void RacingFrameAfterRetrace(RaceState& race) {
  gfx::EraseCarOutlines();
  EraseRacingCars(race);
  ++race.frame;
  race.clock = RaceClockAt(race.clockStart, race.frame);
}

void RunFrameLoop(RaceState& race) {
  const RacingFlag flag;
  BeginRacing(race);
  for (;;) {
    const uint32_t frame = race.frame;
    CarInput inputs[3];
    GatherInputs(race, frame, inputs);
    for (RaceSession* s : Sessions()) s->FrameInputs(race, frame, inputs);
    RacingFrameBeforeRetrace(race, inputs);
    for (RaceSession* s : Sessions()) s->FrameDrawn(race, frame);
    RacingFrameSound(race);
    gfx::WaitRetrace();
    // What sessions drew goes in the reverse order.
    const std::vector<RaceSession*> drawn = Sessions();
    for (auto s = drawn.rbegin(); s != drawn.rend(); ++s) (*s)->EraseFrame();
    RacingFrameAfterRetrace(race);
    for (RaceSession* s : Sessions()) s->FrameDone(race, frame, inputs);
    if (dev::KeyDown[dev::KEY_ESC] == 1 || race.raceOver || SessionStopsRace()) break;
  }
  for (RaceSession* s : Sessions()) s->RaceEnds(race, race.frame);
}

}  // namespace zelk::race
