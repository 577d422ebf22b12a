// The title screen's main loop: one pass per displayed frame, dispatching to
// the other screens by key, until Esc. After 30 seconds without a key it
// shows a demo race.
#pragma once

#include <cstdint>

namespace zelk::net {
class Connection;
}

namespace zelk::shell {

// Title passes without a key before the demo starts: 30 s of frames.
constexpr uint32_t DEMO_AFTER_PASSES = 2103;

// The demo on the title screen (on unless the command line says --no-demo).
extern bool titleDemo;

// The loop also ends once this many races have been run (0: never).
extern uint64_t racesBeforeLeaving;

// Online, `online` is the link to the other player's machine: Space and
// the status line are its, and its races start from here.
void TitleLoop(net::Connection* online = nullptr);

}  // namespace zelk::shell
