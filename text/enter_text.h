// One line of typed text on a graphics screen (the names for the hiscores).
#pragma once

#include <cstdint>
#include <string>

namespace zelk::text {

// Returns when Enter is pressed; `text` holds the line (code page 437).
void EnterText(int x, int y, uint16_t maxLength, uint8_t colour, std::string& text);
// True while EnterText waits for the line.
bool EnteringText();

}  // namespace zelk::text
