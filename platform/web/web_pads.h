// Gamepads through the browser's Gamepad API, read once a display frame
// (by the page's script on its main thread, the only one that has it).
// Pads with the standard layout count (the browser knows most pads that
// way); the first to show itself drives player 1's car, the next player 2's,
// and a pad that goes lets go of its keys and frees its player for the next
// pad, as in the window. A browser shows a pad to a page only after one of
// its buttons has been pressed (and says so with gamepadconnected, before
// which the pads are not read at all). Each pad's controls become keys as
// pad_keys.h describes.
#pragma once

#include <string>

#include "platform/keys/pad_keys.h"

namespace zelk::platform {

class WebPads {
 public:
  // announce: a line on the page when a pad takes or gives up a player.
  explicit WebPads(void (*announce)(const std::string& line));
  WebPads(const WebPads&) = delete;
  WebPads& operator=(const WebPads&) = delete;

  // Reads the pads and presses and releases keys so that each pad holds
  // what its controls ask for in `mode` now.
  void Update(PadMode mode, const PadBindings& bindings, PitTime now, PadKeySink& sink);

 private:
  struct Slot {
    PadKeys keys;
    long index = -1;  // the browser's number for the pad, -1: none
    std::string name;
  };

  void Announce(const Slot& slot, const char* what) const;

  void (*announce_)(const std::string&);
  Slot slots_[2] = {Slot{PadKeys(1), -1, {}}, Slot{PadKeys(2), -1, {}}};
};

}  // namespace zelk::platform
