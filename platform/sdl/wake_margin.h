// How early a sleep for a frame should be asked to end, learnt from how
// late the system's recent wake-ups came. The margin is the median of the
// last wake-ups' lateness, capped: half the frames then come a few
// microseconds before their moment and half that much after it, and a busy
// spell (wake-ups milliseconds late, which no margin could hide) moves the
// median only once it lasts, and never past the cap, so a frame never
// comes much early whatever the machine is doing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zelk::platform {

class WakeMargin {
 public:
  static constexpr size_t HISTORY = 31;
  static constexpr int64_t CAP_NS = 150'000;
  static constexpr int64_t FIRST_GUESS_NS = 50'000;

  // The margin for the next sleep, 0 to CAP_NS.
  int64_t Ns() const { return marginNs_; }
  // A sleep meant to end at some moment ended `lateNs` after it.
  void Woke(int64_t lateNs);

 private:
  std::array<int64_t, HISTORY> late_{};
  size_t count_ = 0;
  size_t next_ = 0;
  int64_t marginNs_ = FIRST_GUESS_NS;
};

}  // namespace zelk::platform
