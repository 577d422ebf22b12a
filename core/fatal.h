// Shut-down, and the one way out of the game for errors it cannot go on
// from: the machine is given back, the console line printed, and the
// program ends with its code.
#pragma once

#include <string>

namespace zelk::core {

constexpr unsigned long MIN_FREE_MEMORY = 200000;

// Gives the machine back in the shut-down order: frees the picture
// buffers, takes out the keyboard and timer handlers, frees the car
// textures, silences the speaker and leaves graphics mode. Whatever is not
// taken is skipped, so every way out of the program ends here, at any point
// of the run; a second call finds nothing left to give back.
void ShutDown();
// Gives the machine back, prints the console line (UTF-8, a line end is
// added) and ends the program with `code`.
[[noreturn]] void FatalExit(const std::string& consoleLine, int code);

}  // namespace zelk::core
