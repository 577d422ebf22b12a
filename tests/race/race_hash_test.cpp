// The race's checksum over every field of a saved race: a change to any field
// that a frame reads or a player sees gives another checksum, and what
// nothing reads (a one-player race's car 2, the checkpoints beyond the
// track's count, a finish time not yet taken, lap times beyond the count)
// leaves it. The checksum of one fixed race is pinned: replays on the
// players' disks carry it every 70 frames.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "race/race_fields.h"
#include "race/race_state.h"

namespace zelk::race {
namespace {

// Two cars racing on a track of four checkpoints, both finished, with skid
// marks and screen bytes: every field counts.
RaceState FullRace() {
  // Cars and checkpoints are counted from 1, so index 0 keeps its defaults; the lap times below
  // are counted from 0.
  RaceState s;
  s.players = 2;
  s.laps = 3;
  s.lakrisOn = true;
  s.twoCars = true;
  s.track.car1StartX = 150;
  s.track.car1StartY = 90;
  s.track.car2StartX = 150;
  s.track.car2StartY = 110;
  s.track.checkpointCount = MAX_CHECKPOINTS;
  s.track.finishLine = {160, 80, 120};
  for (int i = 1; i <= MAX_CHECKPOINTS; ++i) {
    // x, top and bottom: checkpoint 1 is {40, 10, 150} and checkpoint 4 is {160, 40, 150}.
    s.track.checkpoints[i] = {static_cast<uint16_t>(40 * i), static_cast<uint16_t>(10 * i), 150};
  }
  s.clockStart = {1234, 567, 11931};
  s.frame = 2000;
  for (int k = 1; k <= 2; ++k) {
    Car& c = s.cars[k];
    // Adding k keeps the two cars apart: car 1 stands at 101.5, 61.25 and car 2 at 102.5, 62.25.
    c.x = 100.5 + k;
    c.y = 60.25 + k;
    // Must not be 0, since EveryField changes the speed by flipping its sign.
    c.speed = 1.5;
    c.heading = 90 + k;
    c.facing = 95 + k;
    c.bestLapTime = 950 + k;
    c.worstLapTime = 1100 + k;
    c.lastLapTime = 990 + k;
    c.lapStartTime = 2800 + k;
    c.facingIndex = 12 + k;
    c.lapCount = 3;
    c.finishTime = 3000u + static_cast<uint32_t>(k);
    c.finished = true;
    c.lineArmed = false;
    for (int i = 1; i <= MAX_CHECKPOINTS; ++i) c.checkpointPassed[i] = i % 2 == 0;
    // The count covers the three laps filled in next: 1001, 1011 and 1021 ticks for car 1.
    s.lapTimes[k].count = 3;
    for (int i = 0; i < 3; ++i) s.lapTimes[k].ticks[i] = 1000 + 10 * i + k;
    s.noseColour[k] = static_cast<uint8_t>(200 + k);
    s.dirtyRects[k] = {static_cast<int16_t>(6400 + k), 8, 12};
  }
  s.winner = 1;
  s.raceOver = true;
  s.lightCounter = -1900;
  // EveryField changes marks[1] and screen[1], so both lists need at least two entries.
  s.marks = {{100, 193}, {30000, 198}};
  s.screen = {{5, 253}, {63000, 7}};
  return s;
}

// One change to a race, and the label a failed check prints for it. The checkpoint and lap labels
// are the same for each index, and the car labels for both cars.
struct Change {
  const char* field;
  std::function<void(RaceState&)> change;
};

// Each change relies on the values FullRace sets: laps goes from 3 to 6, winner from 1 to 2, each
// flag to its opposite. If FullRace already held the new value, the change would do nothing and
// its check would fail. The list is kept by hand, so a new field needs an entry here.
std::vector<Change> EveryField() {
  std::vector<Change> changes = {
      {"players", [](RaceState& s) { s.players = 1; }},
      {"laps", [](RaceState& s) { s.laps = 6; }},
      {"lakrisOn", [](RaceState& s) { s.lakrisOn = false; }},
      {"twoCars", [](RaceState& s) { s.twoCars = false; }},
      {"track.car1StartX", [](RaceState& s) { ++s.track.car1StartX; }},
      {"track.car1StartY", [](RaceState& s) { ++s.track.car1StartY; }},
      {"track.car2StartX", [](RaceState& s) { ++s.track.car2StartX; }},
      {"track.car2StartY", [](RaceState& s) { ++s.track.car2StartY; }},
      {"track.checkpointCount", [](RaceState& s) { s.track.checkpointCount = 3; }},
      {"track.finishLine.x", [](RaceState& s) { ++s.track.finishLine.x; }},
      {"track.finishLine.top", [](RaceState& s) { ++s.track.finishLine.top; }},
      {"track.finishLine.bottom", [](RaceState& s) { ++s.track.finishLine.bottom; }},
      {"clockStart.retrace", [](RaceState& s) { ++s.clockStart.retrace; }},
      {"clockStart.firstTick", [](RaceState& s) { ++s.clockStart.firstTick; }},
      {"clockStart.tickPeriod", [](RaceState& s) { ++s.clockStart.tickPeriod; }},
      {"frame", [](RaceState& s) { ++s.frame; }},
      {"winner", [](RaceState& s) { s.winner = 2; }},
      {"raceOver", [](RaceState& s) { s.raceOver = false; }},
      {"lightCounter", [](RaceState& s) { ++s.lightCounter; }},
      {"marks: a value", [](RaceState& s) { s.marks[1].value = 197; }},
      {"marks: a place", [](RaceState& s) { ++s.marks[0].offset; }},
      {"marks: one more",
       [](RaceState& s) {
         s.marks.push_back({31000, 192});
       }},
      {"screen: a value", [](RaceState& s) { s.screen[0].value = 252; }},
      {"screen: a place", [](RaceState& s) { ++s.screen[1].offset; }},
      {"screen: one fewer", [](RaceState& s) { s.screen.pop_back(); }},
  };
  // The lambdas run after this loop has ended, so they hold i by value.
  for (int i = 1; i <= MAX_CHECKPOINTS; ++i) {
    changes.push_back({"track.checkpoints[i].x", [i](RaceState& s) { ++s.track.checkpoints[i].x; }});
    changes.push_back({"track.checkpoints[i].top", [i](RaceState& s) { ++s.track.checkpoints[i].top; }});
    changes.push_back(
        {"track.checkpoints[i].bottom", [i](RaceState& s) { ++s.track.checkpoints[i].bottom; }});
  }
  for (int k = 1; k <= 2; ++k) {
    // Turns a function on one car into one on the whole race. It copies k and the pointer, because
    // the result is called after this helper is gone. The lambdas passed in must capture nothing,
    // or they would not convert to a function pointer.
    const auto car = [k](void (*f)(Car&)) { return [k, f](RaceState& s) { f(s.cars[k]); }; };
    // The step of 0.001 takes car 1's x from 101.5 to 101.501, so a checksum over rounded
    // positions would fail.
    const std::vector<Change> cars = {
        {"car.x", car([](Car& c) { c.x += 0.001; })},
        {"car.y", car([](Car& c) { c.y += 0.001; })},
        {"car.speed", car([](Car& c) { c.speed = -c.speed; })},
        {"car.heading", car([](Car& c) { c.heading += 1; })},
        {"car.facing", car([](Car& c) { c.facing += 1; })},
        {"car.bestLapTime", car([](Car& c) { c.bestLapTime += 1; })},
        {"car.worstLapTime", car([](Car& c) { c.worstLapTime += 1; })},
        {"car.lastLapTime", car([](Car& c) { c.lastLapTime += 1; })},
        {"car.lapStartTime", car([](Car& c) { c.lapStartTime += 1; })},
        {"car.facingIndex", car([](Car& c) { ++c.facingIndex; })},
        {"car.lapCount", car([](Car& c) { ++c.lapCount; })},
        {"car.finishTime", car([](Car& c) { ++c.finishTime; })},
        {"car.finished", car([](Car& c) { c.finished = false; })},
        {"car.lineArmed", car([](Car& c) { c.lineArmed = true; })},
        {"lapTimes.count", [k](RaceState& s) { s.lapTimes[k].count = 2; }},
        {"noseColour", [k](RaceState& s) { ++s.noseColour[k]; }},
        {"dirtyRects.startOffset", [k](RaceState& s) { s.dirtyRects[k].startOffset += 2; }},
        {"dirtyRects.width", [k](RaceState& s) { ++s.dirtyRects[k].width; }},
        {"dirtyRects.rows", [k](RaceState& s) { ++s.dirtyRects[k].rows; }},
    };
    changes.insert(changes.end(), cars.begin(), cars.end());
    for (int i = 1; i <= MAX_CHECKPOINTS; ++i) {
      changes.push_back({"car.checkpointPassed[i]", [k, i](RaceState& s) {
                           s.cars[k].checkpointPassed[i] = !s.cars[k].checkpointPassed[i];
                         }});
    }
    // Laps 0 to 2 are within the count of 3; the next test changes one beyond it.
    for (int i = 0; i < 3; ++i) {
      changes.push_back({"lapTimes.ticks[i]", [k, i](RaceState& s) { s.lapTimes[k].ticks[i] += 1; }});
    }
  }
  return changes;
}

TEST(RaceHashTest, EveryFieldOfASavedRaceChangesTheChecksum) {
  const uint64_t full = HashRace(FullRace());
  for (const Change& c : EveryField()) {
    // A new race for each change keeps the changes from adding up. A failed check does not stop
    // the loop, so one run names all the fields missed.
    RaceState s = FullRace();
    c.change(s);
    EXPECT_NE(HashRace(s), full) << c.field;
  }
}

TEST(RaceHashTest, WhatNothingReadsLeavesTheChecksum) {
  // Narrows the race before the change: with two checkpoints in use and car 1 still racing,
  // checkpoints 3 and 4 and car 1's finish time go unread. Both cars still race.
  const auto hash = [](void (*change)(RaceState&)) {
    RaceState s = FullRace();
    s.track.checkpointCount = 2;
    s.cars[1].finished = false;
    change(s);
    return HashRace(s);
  };
  // The base takes the same path with an empty change; FullRace's own checksum would differ by the
  // narrowing itself.
  const uint64_t base = hash([](RaceState&) {});
  EXPECT_EQ(hash([](RaceState& s) { ++s.track.checkpoints[3].x; }), base) << "a checkpoint beyond the count";
  EXPECT_EQ(hash([](RaceState& s) { s.cars[2].checkpointPassed[4] = !s.cars[2].checkpointPassed[4]; }), base);
  EXPECT_EQ(hash([](RaceState& s) { ++s.cars[1].finishTime; }), base) << "a finish time not yet taken";
  EXPECT_EQ(hash([](RaceState& s) { s.lapTimes[1].ticks[5] = 77; }), base) << "a lap time beyond the count";
  EXPECT_EQ(hash([](RaceState& s) { s.rival = core::RivalLevel::Ace; }), base) << "the frames never read it";
  // A one-player race neither reads nor changes car 2.
  const auto alone = [](void (*change)(RaceState&)) {
    RaceState s = FullRace();
    s.players = 1;
    s.twoCars = false;
    change(s);
    return HashRace(s);
  };
  const uint64_t one = alone([](RaceState&) {});
  // Car 2's data lies in four arrays indexed by car, not in cars alone, so each of them gets a
  // change here.
  EXPECT_EQ(alone([](RaceState& s) { s.cars[2].x += 5; }), one);
  EXPECT_EQ(alone([](RaceState& s) { ++s.noseColour[2]; }), one);
  EXPECT_EQ(alone([](RaceState& s) { ++s.dirtyRects[2].rows; }), one);
  EXPECT_EQ(alone([](RaceState& s) { s.lapTimes[2].count = 0; }), one);
}

// Changes one field of a state, the n-th the field list visits.
class ChangeField {
 public:
  explicit ChangeField(int n) : n_(n) {}
  // Called once for each field visited; it changes the one whose turn is n_, counted from 0, and
  // keeps its name and use for the failure message and the choice of check.
  template <typename T>
  void operator()(const char* name, T& field, FieldUse use) {
    // Counts the visit even when the field is passed over, since Changed() compares the total with
    // n_.
    if (at_++ != n_) return;
    name_ = name;
    use_ = use;
    if constexpr (std::is_same_v<T, bool>) {
      // Adding 1 would not do for a bool: true + 1 converts back to true.
      field = !field;
    } else if constexpr (std::is_floating_point_v<T>) {
      // Gives another value for 0 as well, where a change of sign alone might not count: 0 becomes
      // -1 and 1.5 becomes -2.5. Of the finite values just -0.5 would stay as it is.
      field = -field - 1;
    } else if constexpr (std::is_enum_v<T>) {
      field = static_cast<T>(static_cast<int>(field) + 1);
    } else if constexpr (std::is_same_v<T, std::vector<PixelByte>>) {
      field.push_back({1, 2});
    } else if constexpr (std::is_same_v<T, std::shared_ptr<const std::vector<uint8_t>>>) {
      // The bytes are const and may be shared with other states, so the pointer is replaced by one
      // to three new bytes and the old ones stay untouched.
      field = std::make_shared<const std::vector<uint8_t>>(3, 1);
    } else {
      // The sum of a small integer type is an int; the cast brings it back, and a uint8_t of 255
      // wraps to 0, which is still a change.
      field = static_cast<T>(field + 1);
    }
  }
  // False once n_ is past the last field: with three fields, n_ = 2 ends with at_ = 3 and gives
  // true, n_ = 3 gives false. Name() and Use() mean something only when this is true.
  bool Changed() const { return at_ > n_; }
  std::string Name() const { return name_; }
  FieldUse Use() const { return use_; }

 private:
  int n_;
  int at_ = 0;
  std::string name_;
  FieldUse use_ = FieldUse::Read;
};

// A race with one car, two checkpoints in use and car 1 still racing: its
// car 2, the checkpoints beyond the second and car 1's finish time are read
// by nothing.
RaceState OneCarRace() {
  // Starting from FullRace leaves the unread fields filled in: car 1 keeps its finish time of 3001
  // though it has not finished.
  RaceState s = FullRace();
  s.players = 1;
  s.twoCars = false;
  s.track.checkpointCount = 2;
  s.cars[1].finished = false;
  return s;
}

// Every field the list holds, in either race: one the frames read changes
// the checksum, one nothing reads (or that the checksum leaves to the other
// fields) leaves it.
TEST(RaceHashTest, EveryFieldOfTheListChangesTheChecksumIfTheFramesReadIt) {
  for (const auto& [race, make] : std::map<std::string, RaceState (*)()>{{"two cars", &FullRace},
                                                                          {"one car", &OneCarRace}}) {
    const uint64_t base = HashRace(make());
    int read = 0;
    // No field count is written down: the loop stops at the first n the list does not reach, so
    // fields added to the list are tested without a change here.
    for (int n = 0;; ++n) {
      RaceState s = make();
      ChangeField change(n);
      VisitRace(s, change);
      if (!change.Changed()) break;
      const std::string what = race + ": field " + std::to_string(n) + ", " + change.Name();
      // The use comes from the list for this very race, so the same field can be read with two
      // cars and unread with one.
      if (change.Use() == FieldUse::Read) {
        ++read;
        EXPECT_NE(HashRace(s), base) << what;
      } else {
        EXPECT_EQ(HashRace(s), base) << what;
      }
    }
    // Guards against an empty pass: a list that visited nothing, or marked nearly all fields as
    // unread, would otherwise go through unnoticed.
    EXPECT_GT(read, 40) << race;
  }
}

// The checksum replays carry: the same fields in the same order, byte for
// byte, in every build.
TEST(RaceHashTest, KeepsTheChecksumReplaysCarry) {
  // Pins FullRace's values along with the checksum, so editing that race changes this number too.
  EXPECT_EQ(HashRace(FullRace()), 5580380417371258661u);
  // A default race also pins the starting values of the fields the checksum covers.
  EXPECT_EQ(HashRace(RaceState{}), 14250733059594016410u);
}

}  // namespace
}  // namespace zelk::race
