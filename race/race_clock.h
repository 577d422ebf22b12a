// The race clock: ticks of 1/100 s from "GO!". The timer counts them while
// the frames run, and the frame loop waits for each retrace, so the clock a
// racing frame reads follows from the frame's number and from where the
// timer and the display stood at "GO!". Worked out that way, a frame run
// again (a replay, a frame run anew after a rollback) reads the same clock.
#pragma once

#include <cstdint>

namespace zelk::race {

// The longest race the game keeps: 30 minutes of racing frames at the
// display's 70.086 a second, at any number of laps (nine laps take a few
// minutes). A replay holds no more, and none longer is taken from anyone.
constexpr uint32_t MAX_RACE_FRAMES = 30 * 60 * 70'086 / 1000 + 1;

// Where the timer and the display stood when the race clock started.
struct RaceClockStart {
  uint64_t retrace = 0;     // retraces that had ended at "GO!"
  uint32_t firstTick = 0;   // timer clocks from the start of that retrace to the first tick after "GO!"
  uint32_t tickPeriod = 0;  // timer clocks from one tick to the next
  friend bool operator==(const RaceClockStart&, const RaceClockStart&) = default;
};

// Where the machine's timer and display stand now.
RaceClockStart RaceClockStartsNow();
// The clock that racing frame `frame` reads (0 is the first racing frame,
// which runs the moment the clock starts).
uint32_t RaceClockAt(const RaceClockStart& start, uint32_t frame);

}  // namespace zelk::race
