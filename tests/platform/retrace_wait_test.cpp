// A wait for the retrace: the timer ticks before it run in their order and
// see what they would have seen in waits of their own, but the backend is
// asked to wait once a retrace edge, not once a tick; with an idle hook in
// place every tick keeps its own wait.
#include <gtest/gtest.h>

#include <vector>

#include "headless_fixture.h"
#include "platform/headless/headless_machine.h"

namespace zelk::platform {
namespace {

struct Tick {
  PitTime at;
  uint64_t frame;
  uint64_t retracesEnded;
  bool operator==(const Tick&) const = default;
};

std::vector<Tick> g_ticks;
Machine* g_machine = nullptr;
void OnTick() { g_ticks.push_back({g_machine->Now(), g_machine->Frame(), g_machine->RetracesEnded()}); }
void NoNetwork() {}

class CountingMachine : public HeadlessMachine {
 public:
  CountingMachine() : HeadlessMachine(zelk::testing::QuietConfig(), zelk::testing::NoWatchdog()) {
    g_machine = this;
    SetTimerHandler(&OnTick);
    ProgramTimer(PIT_CLOCK_HZ / 100);
  }
  ~CountingMachine() override { g_machine = nullptr; }
  std::vector<PitTime> waits;

 protected:
  void WaitUntil(PitTime due) override {
    waits.push_back(due);
    HeadlessMachine::WaitUntil(due);
  }
};

struct Waited {
  std::vector<Tick> ticks;
  std::vector<PitTime> waits;
};

// Frames of waits to the end of a retrace, as the game's WaitRetrace does.
Waited WaitFrames(bool forRetrace, bool idleHook, int frames) {
  g_ticks.clear();
  CountingMachine m;
  if (idleHook) m.SetIdleHook(&NoNetwork);
  for (int f = 0; f < frames; ++f) {
    const uint64_t target = m.RetracesEnded() + 1;
    while (m.RetracesEnded() < target) {
      if (forRetrace) {
        m.IdleForRetrace("test");
      } else {
        m.Idle("test");
      }
    }
  }
  return {g_ticks, m.waits};
}

TEST(RetraceWait, TicksRunInOrderWithOneWaitPerRetraceEdge) {
  constexpr int FRAMES = 50;
  const Waited each = WaitFrames(false, false, FRAMES);
  const Waited retrace = WaitFrames(true, false, FRAMES);
  ASSERT_GT(each.ticks.size(), 60u);
  EXPECT_EQ(retrace.ticks, each.ticks);
  // A start and an end of each retrace, and nothing else.
  EXPECT_EQ(retrace.waits.size(), 2u * FRAMES);
  for (size_t i = 0; i < retrace.waits.size(); ++i) {
    const PitTime start = RetraceStart(i / 2 + 1);
    EXPECT_EQ(retrace.waits[i], i % 2 == 0 ? start : start + RETRACE_LENGTH) << "wait " << i;
  }
  EXPECT_EQ(each.waits.size(), retrace.waits.size() + each.ticks.size());
}

TEST(RetraceWait, AnIdleHookKeepsAWaitForEveryTick) {
  const Waited each = WaitFrames(false, true, 20);
  const Waited retrace = WaitFrames(true, true, 20);
  EXPECT_EQ(retrace.ticks, each.ticks);
  EXPECT_EQ(retrace.waits, each.waits);
}

}  // namespace
}  // namespace zelk::platform
