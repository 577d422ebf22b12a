/*
 * Runs the game's clock from a timer handler: each tick advances the wait counter and the
 * stopwatches, then passes some ticks on to the handler it replaced. WaitTicks idles until the
 * counter reaches its target.
 */
#include "dev/timer.h"

#include "dev/keyboard.h"
#include "platform/faces/timer.h"

namespace zelk::dev {
namespace {

platform::TimerHandler g_previousHandler = nullptr;

}  // namespace

uint16_t timerDivisor = 0;
uint16_t chainAccumulator = 0;
uint16_t waitCounter = 0;
uint32_t stopwatches[STOPWATCH_SLOTS + 1] = {};

void InstallTimer(uint16_t rateHz) {
  platform::TimerFace& timer = platform::TheTimer();
  chainAccumulator = 0;
  timerDivisor = static_cast<uint16_t>(PIT_CLOCK_HZ / rateHz);
  // Keeps the first handler across repeated installs; saving our own would make OnTimerTick call
  // itself.
  if (timer.GetTimerHandler() != &OnTimerTick) g_previousHandler = timer.GetTimerHandler();
  timer.SetTimerHandler(&OnTimerTick);
  timer.ProgramTimer(timerDivisor);
}

void RemoveTimer() {
  platform::TimerFace& timer = platform::TheTimer();
  if (timer.GetTimerHandler() != &OnTimerTick) return;
  timer.ProgramTimer(0);
  timer.SetTimerHandler(g_previousHandler);
}

void OnTimerTick() {
  waitCounter = static_cast<uint16_t>(waitCounter + 1);
  // Slots count from 1; slot 0 is never advanced.
  for (int slot = 1; slot <= STOPWATCH_SLOTS; ++slot) stopwatches[slot] = stopwatches[slot] + 1;
  // A carry out of 16 bits marks a tick to pass on: with a divisor of 16384, every fourth tick
  // reaches 65536.
  const uint32_t sum = static_cast<uint32_t>(chainAccumulator) + timerDivisor;
  chainAccumulator = static_cast<uint16_t>(sum);
  // Pass the tick on at the power-on rate, so the system clock keeps time.
  if (sum > 0xFFFF && g_previousHandler != nullptr) g_previousHandler();
}

void WaitTicks(uint16_t n) {
  // All waits share this counter, so a WaitTicks called from keyWatch would restart the outer
  // wait.
  waitCounter = 0;
  while (waitCounter < n) {
    platform::TheTimer().Idle("WaitTicks");
    if (keyWatch != nullptr) keyWatch();
  }
  waitCounter = 0;
}

void ResetStopwatch(int slot) { stopwatches[slot] = 0; }

uint32_t ReadStopwatch(int slot) { return stopwatches[slot]; }

}  // namespace zelk::dev
