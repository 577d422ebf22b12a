// Machines that tests and benchmarks make for themselves: the console kept,
// not printed, and no watchdog (a debugger or a long measurement may hold
// the program up).
#pragma once

#include "platform/headless/headless_machine.h"

namespace zelk::testing {

// The console kept, not printed, and the random generator seeded with 1.
inline platform::MachineConfig QuietConfig() {
  platform::MachineConfig config;
  config.captureConsole = true;
  config.echoConsole = false;
  config.seed = 1;
  return config;
}

inline platform::HeadlessConfig NoWatchdog() {
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  return headless;
}

}  // namespace zelk::testing
