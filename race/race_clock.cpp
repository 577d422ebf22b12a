#include "race/race_clock.h"

#include "platform/faces/screen.h"
#include "platform/faces/timer.h"

namespace zelk::race {

RaceClockStart RaceClockStartsNow() {
  const platform::TimerFace& timer = platform::TheTimer();
  RaceClockStart start;
  start.retrace = platform::TheScreen().RetracesEnded();
  start.firstTick = static_cast<uint32_t>(timer.NextTickAt() - platform::RetraceStart(start.retrace));
  start.tickPeriod = timer.TimerPeriod();
  return start;
}

uint32_t RaceClockAt(const RaceClockStart& start, uint32_t frame) {
  if (frame == 0 || start.tickPeriod == 0) return 0;
  // Frame n runs when the n-th retrace after "GO!" has ended: the ticks due
  // by then, a tick due at that very moment among them, have been counted.
  const uint64_t end = platform::RetraceStart(start.retrace + frame) + platform::RETRACE_LENGTH -
                       platform::RetraceStart(start.retrace);
  if (end < start.firstTick) return 0;
  return static_cast<uint32_t>((end - start.firstTick) / start.tickPeriod + 1);
}

}  // namespace zelk::race
