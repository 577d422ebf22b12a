// The one list of a saved race's fields. The checksum and every other
// field-by-field look at a race (the tests that change each field in turn)
// walk it; capture and restore are plain copies and need no list.
//
// Each list unpacks its struct into one name per field: a field added to the
// struct without a line here stops the build at that unpacking. The order of
// the visits is the order in which the checksum takes the fields, byte for
// byte what the replays on the players' disks and online peers carry: a
// field added later goes where it leaves those bytes as they are for the
// races already kept, or is Kept when what it holds shows in other fields.
#pragma once

#include <algorithm>
#include <vector>

#include "race/race_state.h"

namespace zelk::race {

// How the frames use a field, and with it how the checksum takes it.
enum class FieldUse : uint8_t {
  Read,    // read by the frames or seen by a player: in the checksum
  NotYet,  // not read yet (a finish time before the finish): 0 in its place
  Unread,  // nothing reads it (beyond a count, car 2 of a one-car race): left out
  Kept,    // kept and put back, but left out: it shows in other fields
};

// A visitor is called as v(name, field, use) for every field, a struct's
// fields one by one, an array's elements one by one; the marks and the
// screen bytes are one field each. `State` is RaceState or const RaceState.
template <typename T, typename V>
void VisitTrackLine(T& line, V& v, FieldUse use) {
  auto& [x, top, bottom] = line;
  v("x", x, use);
  v("top", top, use);
  v("bottom", bottom, use);
}

template <typename T, typename V>
void VisitCar(T& car, V& v, FieldUse use, int checkpoints) {
  auto& [x, y, speed, heading, facing, bestLapTime, worstLapTime, lastLapTime, lapStartTime, facingIndex,
         lapCount, finishTime, finished, lineArmed, checkpointPassed] = car;
  v("car.x", x, use);
  v("car.y", y, use);
  v("car.speed", speed, use);
  v("car.heading", heading, use);
  v("car.facing", facing, use);
  v("car.bestLapTime", bestLapTime, use);
  v("car.worstLapTime", worstLapTime, use);
  v("car.lastLapTime", lastLapTime, use);
  v("car.lapStartTime", lapStartTime, use);
  v("car.facingIndex", facingIndex, use);
  v("car.lapCount", lapCount, use);
  // Only the finish writes it.
  v("car.finishTime", finishTime, use == FieldUse::Read && !finished ? FieldUse::NotYet : use);
  v("car.finished", finished, use);
  v("car.lineArmed", lineArmed, use);
  // Index 0 is no checkpoint.
  for (int i = 0; i <= MAX_CHECKPOINTS; ++i)
    v("car.checkpointPassed", checkpointPassed[i], i >= 1 && i <= checkpoints ? use : FieldUse::Unread);
}

template <typename T, typename V>
void VisitLapTimes(T& times, V& v, FieldUse use) {
  auto& [count, ticks] = times;
  v("lapTimes.count", count, use);
  for (int i = 0; i < MAX_TIMED_LAPS; ++i) v("lapTimes.ticks", ticks[i], i < count ? use : FieldUse::Unread);
}

template <typename T, typename V>
void VisitDirtyRect(T& rect, V& v, FieldUse use) {
  auto& [startOffset, width, rows] = rect;
  v("dirtyRect.startOffset", startOffset, use);
  v("dirtyRect.width", width, use);
  v("dirtyRect.rows", rows, use);
}

template <typename T, typename V>
void VisitComputerDrivers(T& drivers, V& v) {
  auto& [autopilot, rivals] = drivers;
  for (auto& car : autopilot) {
    auto& [stage, lapCount, bestLeft, framesWithoutProgress, backingAway, backingOut] = car;
    v("autopilot.stage", stage, FieldUse::Kept);
    v("autopilot.lapCount", lapCount, FieldUse::Kept);
    v("autopilot.bestLeft", bestLeft, FieldUse::Kept);
    v("autopilot.framesWithoutProgress", framesWithoutProgress, FieldUse::Kept);
    v("autopilot.backingAway", backingAway, FieldUse::Kept);
    v("autopilot.backingOut", backingOut, FieldUse::Kept);
  }
  for (auto& rival : rivals) {
    auto& [random, straightFrames, lateFrames, liftFrames] = rival;
    v("rival.random", random, FieldUse::Kept);
    v("rival.straightFrames", straightFrames, FieldUse::Kept);
    v("rival.lateFrames", lateFrames, FieldUse::Kept);
    v("rival.liftFrames", liftFrames, FieldUse::Kept);
  }
}

template <typename State, typename V>
void VisitRace(State& s, V& v) {
  auto& [players, laps, lakrisOn, rival, whoDrives, twoCars, track, clockStart, frame, clock, cars, lapTimes, winner,
         raceOver, lightCounter, noseColour, dirtyRects, drivers, loadedPicture, marks, screen] = s;
  constexpr FieldUse READ = FieldUse::Read;
  v("players", players, READ);
  v("laps", laps, READ);
  v("lakrisOn", lakrisOn, READ);
  // Who drives shows in twoCars and in what the drivers do. The two
  // machines of an online race race the same race from either car.
  v("rival", rival, FieldUse::Kept);
  auto& [remoteCar, demo, autopilot] = whoDrives;
  v("whoDrives.remoteCar", remoteCar, FieldUse::Kept);
  v("whoDrives.demo", demo, FieldUse::Kept);
  for (auto& engaged : autopilot) v("whoDrives.autopilot", engaged, FieldUse::Kept);
  v("twoCars", twoCars, READ);

  auto& [car1StartX, car1StartY, car2StartX, car2StartY, checkpointCount, finishLine, checkpoints] = track;
  v("track.car1StartX", car1StartX, READ);
  v("track.car1StartY", car1StartY, READ);
  v("track.car2StartX", car2StartX, READ);
  v("track.car2StartY", car2StartY, READ);
  v("track.checkpointCount", checkpointCount, READ);
  VisitTrackLine(finishLine, v, READ);
  const int inUse = std::clamp<int>(checkpointCount, 0, MAX_CHECKPOINTS);
  for (int i = 0; i <= MAX_CHECKPOINTS; ++i)
    VisitTrackLine(checkpoints[i], v, i >= 1 && i <= inUse ? READ : FieldUse::Unread);

  auto& [retrace, firstTick, tickPeriod] = clockStart;
  v("clockStart.retrace", retrace, READ);
  v("clockStart.firstTick", firstTick, READ);
  v("clockStart.tickPeriod", tickPeriod, READ);
  v("frame", frame, READ);
  // It follows from clockStart and frame.
  v("clock", clock, FieldUse::Kept);

  // Index 0 is no car; a race without car 2 neither reads nor changes it,
  // its nose colour or its rectangle.
  for (int k = 0; k <= 2; ++k) {
    const FieldUse use = k == 1 || (k == 2 && twoCars) ? READ : FieldUse::Unread;
    VisitCar(cars[k], v, use, inUse);
    VisitLapTimes(lapTimes[k], v, use);
    v("noseColour", noseColour[k], use);
    VisitDirtyRect(dirtyRects[k], v, use);
  }
  v("winner", winner, READ);
  v("raceOver", raceOver, READ);
  v("lightCounter", lightCounter, READ);
  VisitComputerDrivers(drivers, v);
  // The track file's picture: the marks are taken against it.
  v("loadedPicture", loadedPicture, FieldUse::Kept);
  v("marks", marks, READ);
  v("screen", screen, READ);
}

}  // namespace zelk::race
