/*
 * Records each lateness in a ring, then reorders a copy to find the median, so overwriting stays
 * oldest first.
 */
#include "platform/sdl/wake_margin.h"

#include <algorithm>

namespace zelk::platform {

void WakeMargin::Woke(int64_t lateNs) {
  late_[next_] = std::clamp<int64_t>(lateNs, 0, CAP_NS);
  next_ = (next_ + 1) % HISTORY;
  count_ = std::min(count_ + 1, HISTORY);
  std::array<int64_t, HISTORY> sorted{};
  std::copy_n(late_.begin(), count_, sorted.begin());
  // An even count takes the upper middle: of two, the larger.
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(count_ / 2);
  std::nth_element(sorted.begin(), middle, sorted.begin() + static_cast<std::ptrdiff_t>(count_));
  marginNs_ = *middle;
}

}  // namespace zelk::platform
