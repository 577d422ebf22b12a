// How early the window's sleeps for a frame end: the margin follows the
// usual lateness of the wake-ups, is not moved by a few late ones, and never
// grows past its cap however late they come.
#include "platform/sdl/wake_margin.h"

#include <gtest/gtest.h>

namespace zelk::platform {
namespace {

TEST(WakeMargin, FollowsTheUsualLatenessAndShrugsOffAFewLateWakeUps) {
  WakeMargin margin;
  EXPECT_EQ(margin.Ns(), WakeMargin::FIRST_GUESS_NS);
  for (int i = 0; i < 40; ++i) margin.Woke(60'000 + (i % 5) * 1'000);
  EXPECT_EQ(margin.Ns(), 62'000);
  // A busy spell of a few frames: wake-ups milliseconds late.
  for (int i = 0; i < 10; ++i) margin.Woke(4'000'000);
  EXPECT_LE(margin.Ns(), 64'000);
  for (size_t i = 0; i < WakeMargin::HISTORY; ++i) margin.Woke(61'000);
  EXPECT_EQ(margin.Ns(), 61'000);
}

TEST(WakeMargin, StaysWithinItsCapAndAboveNothing) {
  struct Case {
    int64_t late;
    int64_t margin;
  };
  const Case cases[] = {
      {-5'000, 0}, {0, 0}, {20'000'000, WakeMargin::CAP_NS}, {WakeMargin::CAP_NS + 1, WakeMargin::CAP_NS}};
  for (const Case& c : cases) {
    WakeMargin margin;
    for (size_t i = 0; i < WakeMargin::HISTORY; ++i) margin.Woke(c.late);
    EXPECT_EQ(margin.Ns(), c.margin) << "lateness " << c.late;
  }
}

}  // namespace
}  // namespace zelk::platform
