// What a gamepad's controls mean to the game right now. The game tells the
// machine once, at start-up, with two plain functions: which key of the
// keyboard each driving action of a player is bound to, and whether a race is
// running. The machine then presses those keys for the pads, so the game
// reads pads and keyboard alike from its key table.
#pragma once

#include <cstdint>

namespace zelk::platform {

enum class PadAction : uint8_t { Left, Right, Accelerate, Brake, Reverse };

struct PadBindings {
  // The set-1 code that `action` of player 1 or 2 is bound to (0: none).
  uint8_t (*actionKey)(int player, PadAction action) = nullptr;
  // True while the cars are driven; otherwise the pads work the screens.
  bool (*racing)() = nullptr;
  // True while a demo race runs on the title screen: any control ends it.
  bool (*demo)() = nullptr;
  // True while a line of text (a name for the hiscores) is typed: the pads
  // type it.
  bool (*typing)() = nullptr;
};

}  // namespace zelk::platform
