// Start-up in its fixed order, and the whole program from entry to the
// closing screen (shut-down is core::ShutDown, shared by every way out).
#pragma once

#include <memory>
#include <string>

#include "net/connection.h"
#include "platform/machine/machine.h"

namespace zelk::shell {

void StartUp();

// The replay `zelk --replay` names: watched in place of the title screen
// (empty: the game as always).
extern std::string replayToWatch;

// The whole program: entry, title loop, shut-down, closing screen. Returns
// the exit code; every way out, errors included, ends here.
// Online, `online` is the link to the other player's machine.
int RunProgram(net::Connection* online = nullptr);

// The whole program on `machine`: it becomes the machine the game runs on,
// the autopilot drives both cars if asked, and once the program has ended
// the machine is released, the files it wrote closed, and it is no longer
// the game's. Returns the exit code (1 if a file of the run was not written
// whole).
// The program's entry, the tests, the fuzzers, the soak and the benchmarks
// all run the game through here. Online, the program owns `online`, the
// link to the other player's machine, until it ends: the other player hears
// goodbye however it ends.
int RunProgramOn(platform::Machine& machine, bool autopilot = false,
                 std::unique_ptr<net::Connection> online = nullptr);

}  // namespace zelk::shell
