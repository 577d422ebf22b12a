// A driver of our own: it laps a track through the checkpoints and over the
// finish line, deciding a car's five controls each frame as a player would.
#pragma once

#include <cstdint>

#include "race/autopilot_plan.h"
#include "race/car_input.h"

namespace zelk::race {

// The plan of a track (its picture's 64,000 bytes and its data): made the
// first time it is asked for, then kept.
const AutopilotPlan& PlanTrack(const uint8_t* picture, const TrackData& track);
// Begins the plan of a track not planned yet beside the game (where the
// machine can), so that PlanTrack, asked for it later, only waits for what
// is left of it; the same plan either way.
void PlanTrackAhead(const uint8_t* picture, const TrackData& track);
struct ComputerDrivers;
struct RaceState;

// Takes the plan of the track now loaded (gfx::BackgroundBuffer, the race's
// track data) and starts both cars on their first target.
void PrepareAutopilot(RaceState& race);
// Both cars back to their first target on the track planned (a new start).
void ResetAutopilotCars(ComputerDrivers& drivers);
// The race is over: the cars' progress is dropped, so the next race takes
// the plan of its own track and start.
void ForgetAutopilotPlan();
// The controls car k (1 or 2) of the race should hold in the coming frame,
// from its state as left by the last frame's move and lap test (the
// autopilot's own state is the race's too). Plans the race first when no
// plan is held. The driver goes no faster than `topSpeed` (a rival's
// level); a car that makes no progress backs away and turns to its way.
CarInput DecideInput(RaceState& race, int k, double topSpeed = 2.5);

// Lets the autopilot drive car 1 and/or car 2 (car 2 only in a two-player
// race) in the races set up from now on (the settings hold it).
void EngageAutopilot(bool car1, bool car2);
// True when the settings engage the autopilot for car k.
bool AutopilotEngaged(int k);

}  // namespace zelk::race
