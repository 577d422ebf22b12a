// Start-up and shut-down in their fixed order, and the ways out.
#pragma once

#include <string>

namespace zelk::shell {

void StartUp();
void ShutDown();

// The whole program: entry, title loop, shut-down, closing screen. Returns
// the exit code; every way out, errors included, ends here.
int RunProgram();

}  // namespace zelk::shell
