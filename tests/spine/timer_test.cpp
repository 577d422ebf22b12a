/*
 * Checks the game's 100 Hz timer in the headless machine's virtual time: the divisor, the waits,
 * the stopwatches and the system clock that must keep its slower rate beneath it. The fixture
 * installs the timer before each test and removes it afterwards. Time passes only as the machine
 * idles or waits, so the bounds do not depend on the host's speed.
 */
#include <gtest/gtest.h>

#include "dev/timer.h"
#include "headless_fixture.h"
#include "platform/machine/machine.h"

namespace zelk {
namespace {

using platform::PIT_CLOCK_HZ;

class TimerTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dev::InstallTimer(dev::TICK_RATE_HZ);
  }
  void TearDown() override {
    dev::RemoveTimer();
    HeadlessTest::TearDown();
  }
  // Lets virtual time run for about `seconds`.
  void RunFor(double seconds) {
    // Idle moves time on in steps, so the end can be overshot a little.
    const platform::PitTime end = Machine().Now() + static_cast<platform::PitTime>(seconds * PIT_CLOCK_HZ);
    while (Machine().Now() < end) Machine().Idle("test");
  }
};

// The clock of 1193182 Hz divided by 100 is 11931.82, and the fraction is dropped.
TEST_F(TimerTest, InstallsTheDivisorOf100Hz) { EXPECT_EQ(dev::timerDivisor, 11931); }

TEST_F(TimerTest, WaitTicksLastsBetweenNMinusOneAndNPeriods) {
  for (uint16_t n : {1, 10, 100}) {
    // Start the wait at different points within a tick.
    for (int offset = 0; offset < 3; ++offset) {
      for (int k = 0; k < offset; ++k) Machine().Idle("test");
      const platform::PitTime start = Machine().Now();
      dev::WaitTicks(n);
      const platform::PitTime took = Machine().Now() - start;
      // The first tick may come right after the wait begins, so n ticks last from n - 1 to n
      // periods: for n = 10, between 107379 and 119310 clocks.
      EXPECT_GE(took, (n - 1) * 11931u) << "n=" << n;
      EXPECT_LE(took, n * 11931u) << "n=" << n;
    }
  }
  const platform::PitTime start = Machine().Now();
  dev::WaitTicks(0);
  EXPECT_EQ(Machine().Now(), start);
}

TEST_F(TimerTest, SystemClockKeepsItsRateUnderneath) {
  // The system's own handler must see 18 or 19 ticks in every second.
  for (int second = 0; second < 5; ++second) {
    const uint64_t before = Machine().SystemClockTicks();
    RunFor(1.0);
    const uint64_t seen = Machine().SystemClockTicks() - before;
    // The system clock runs at about 18.2 ticks a second (1193182 / 65536), so whole seconds see
    // 18 or 19.
    EXPECT_TRUE(seen == 18 || seen == 19) << seen;
  }
}

TEST_F(TimerTest, StopwatchCountsTicksFromReset) {
  dev::ResetStopwatch(1);
  EXPECT_LE(dev::ReadStopwatch(1), 1u);
  RunFor(2.0);
  const uint32_t ticks = dev::ReadStopwatch(1);
  EXPECT_GE(ticks, 199u);
  EXPECT_LE(ticks, 201u);
}

TEST_F(TimerTest, RaceClockIsWideEnoughForLongRaces) {
  // Beyond 655.35 s the clock goes on counting instead of wrapping to 0.
  dev::stopwatches[1] = 65530;
  // About 20 more ticks lead to roughly 65550, past the 65536 where a 16-bit count starts over.
  RunFor(0.2);
  EXPECT_GT(dev::ReadStopwatch(1), 65536u);
}

TEST_F(TimerTest, RemoveTimerRestoresThePowerOnRate) {
  dev::RemoveTimer();
  const uint64_t before = Machine().SystemClockTicks();
  const uint32_t watch = dev::ReadStopwatch(1);
  RunFor(10.0);
  const uint64_t seen = Machine().SystemClockTicks() - before;
  // Ten seconds at 18.2 ticks give 182, with one to spare on either side.
  EXPECT_GE(seen, 181u);
  EXPECT_LE(seen, 183u);
  EXPECT_EQ(dev::ReadStopwatch(1), watch);  // our handler no longer runs
  // Installed again so that the removal in TearDown has a timer to remove.
  dev::InstallTimer(dev::TICK_RATE_HZ);
}

}  // namespace
}  // namespace zelk
