// The interval timer and the clock as the game sees them: timer channel 0
// and its handler, the one wait service, and the time of day.
//
// Time is an integer count of timer input clocks (1,193,181 per second). One
// clock drives the retrace (70.086 Hz) and the timer channel 0 ticks.
#pragma once

#include <cstdint>

#include "platform/pc/hardware.h"

namespace zelk::platform {

using PitTime = uint64_t;

// The 320x200 mode: 25.175 MHz dot clock, 800 dots by 449 lines a frame.
// Retrace k (k >= 1) begins at k * PIT_CLOCK_HZ * 800 * 449 / 25,175,000
// timer clocks; the fraction reduces to 1796 / 125875.
constexpr uint64_t RETRACE_NUM = PIT_CLOCK_HZ * 1796;
constexpr uint64_t RETRACE_DEN = 125875;
// Vertical sync lasts two scan lines: 1,600 dots, about 76 timer clocks.
constexpr uint64_t RETRACE_LENGTH = 76;

inline PitTime RetraceStart(uint64_t k) { return k * RETRACE_NUM / RETRACE_DEN; }
// The display's frames a millisecond (about 0.070086), for turning a time
// measured in milliseconds into frames.
constexpr double RETRACES_PER_MS = static_cast<double>(PIT_CLOCK_HZ) * RETRACE_DEN / RETRACE_NUM / 1000.0;

struct CalendarTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

using TimerHandler = void (*)();

class TimerFace {
 public:
  // Divisor 0 counts as 65,536 (the power-on rate, about 18.2 Hz).
  virtual void ProgramTimer(uint32_t divisor) = 0;
  virtual TimerHandler GetTimerHandler() const = 0;
  virtual void SetTimerHandler(TimerHandler handler) = 0;
  // When the next tick is due, and the clocks between two ticks.
  virtual PitTime NextTickAt() const = 0;
  virtual uint32_t TimerPeriod() const = 0;
  // Ticks the system's own clock handler has seen (it runs at power-on).
  virtual uint64_t SystemClockTicks() const = 0;

  // The one wait service: time moves only here. `what` names the wait for
  // the watchdog.
  virtual void Idle(const char* what) = 0;
  // The same for a caller that looks at nothing but the display until the
  // retrace's next start or end: the timer ticks due before it run at that
  // moment, in their order, rather than each at its own, so that a display
  // frame costs one wake-up of the program and not two or three. What the
  // handlers do and see is the same either way. With an idle hook in place
  // (the network is read there) every tick still has its own wait.
  virtual void IdleForRetrace(const char* what) = 0;
  virtual PitTime Now() const = 0;

  // Hundredths of a second since midnight (seeds the random generator).
  virtual uint32_t TimeOfDay() const = 0;
  // The date and the time of day, local time (names the replays).
  virtual CalendarTime LocalTime() const = 0;

 protected:
  ~TimerFace() = default;
};

// The timer of the machine the game runs on.
TimerFace& TheTimer();

}  // namespace zelk::platform
