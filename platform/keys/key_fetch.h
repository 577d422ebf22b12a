// Keys fetched from a window system once a display frame (the window's
// events, the page's). A key pressed and released between two fetches (a
// quick finger, a program, a remote desktop) would be down and up again
// before the game looks: its release waits for the next fetch, after the
// game has waited for a retrace and seen the press. Once one event of a key
// waits, the later ones of that key wait behind it, so their order stays;
// the other keys of the fetch go through at once.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace zelk::platform {

class KeyFetch {
 public:
  // A key event of this fetch (set-1, release | 0x80): handed to `deliver`
  // now, or kept for the next fetch.
  template <typename Deliver>
  void Key(uint8_t code, Deliver&& deliver) {
    const uint8_t k = code & 0x7F;
    const bool release = (code & 0x80) != 0;
    if (waitingKeys_.test(k) || (release && pressedThisFetch_.test(k))) {
      waitingKeys_.set(k);
      waiting_.push_back(code);
      return;
    }
    if (!release && !down_.test(k)) pressedThisFetch_.set(k);
    down_.set(k, !release);
    deliver(code);
  }

  // A new fetch begins: what waited goes first, in order; a tap among it
  // waits again, so that each press is seen for a frame.
  template <typename Deliver>
  void NextFetch(Deliver&& deliver) {
    pressedThisFetch_.reset();
    waitingKeys_.reset();
    std::vector<uint8_t> waited;
    waited.swap(waiting_);
    for (uint8_t code : waited) Key(code, deliver);
  }

  // What waits goes now and nothing is held any more (the window closes).
  template <typename Deliver>
  void Flush(Deliver&& deliver) {
    std::vector<uint8_t> waited;
    waited.swap(waiting_);
    waitingKeys_.reset();
    pressedThisFetch_.reset();
    down_.reset();
    for (uint8_t code : waited) deliver(code);
  }

 private:
  std::bitset<128> pressedThisFetch_;  // pressed in this fetch (not repeats of held keys)
  std::bitset<128> down_;
  std::bitset<128> waitingKeys_;
  std::vector<uint8_t> waiting_;
};

}  // namespace zelk::platform
