// The interval timer at 100 ticks a second: tick counts for short waits and
// stopwatches, the race clock among them. The system's own clock handler
// keeps running at its usual 18.2 Hz underneath.
#pragma once

#include <cstdint>

#include "platform/pc/hardware.h"

namespace zelk::dev {

using platform::PIT_CLOCK_HZ;
constexpr uint16_t TICK_RATE_HZ = 100;
constexpr int STOPWATCH_SLOTS = 2;

extern uint16_t timerDivisor;
extern uint16_t chainAccumulator;
extern uint16_t waitCounter;
// Slot 1 is the race clock. It is 32 bits wide, so a long race never wraps
// into a short time.
extern uint32_t stopwatches[STOPWATCH_SLOTS + 1];

void InstallTimer(uint16_t rateHz);
void RemoveTimer();
void OnTimerTick();
void WaitTicks(uint16_t n);
void ResetStopwatch(int slot);
uint32_t ReadStopwatch(int slot);

}  // namespace zelk::dev
