// Start-up and shut-down in their fixed order, and the ways out.
#pragma once

#include <string>

namespace zelk::shell {

constexpr unsigned long MIN_FREE_MEMORY = 200000;

void StartUp();
void ShutDown();
// Gives the machine back (as far as it was taken), prints the console line
// (UTF-8, a line end is added) and ends the program with `code`.
[[noreturn]] void FatalExit(const std::string& consoleLine, int code);

// The whole program: entry, title loop, shut-down, closing screen. Returns
// the exit code; every way out, errors included, ends here.
int RunProgram();

}  // namespace zelk::shell
