// The page around the game: the canvas, the console text, the status line
// and the clock, as the web machine's parts use them. Only the web build
// compiles these (they call into the browser through Emscripten).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pictures/screen_changes.h"

namespace zelk::platform::page {

// Milliseconds of the page's monotonic clock (performance.now()).
double NowMs();
// Draws the 320x200 screen bytes on the canvas at the next display refresh:
// the `count` rectangles of it that changed, and the 6-bit palette when it
// did (else null). `frame` is the retrace they show. The page keeps the
// screen's and the palette's pointers and may draw from them again (a lost
// WebGL context).
void PutFrame(const uint8_t* screen, const uint8_t* palette, const PixelRect* rects, int count, uint64_t frame);
// The canvas in front (graphics mode) or the console's text.
void ShowCanvas(bool shown, bool squarePixels);
// The style sheet of the console's colour classes (see console_html.h).
void SetConsoleColours(const std::string& css);
// The console's text as HTML (see console_html.h).
void SetConsoleHtml(const std::string& html);
// A line under the game for what the machine has to say (a pad arrived).
void SetStatus(const std::string& text);
// The canvas already shows the screen of `frame` (nothing changed).
void NoteFrame(uint64_t frame);
// The game gave up `ms` of the page's clock: the browser came back to it
// too late to make them up. Added up in Module.zelk.lostMs.
void NoteTimeLost(double ms);
// The program has ended: the page offers to play again.
void ProgramEnded();
// True while the page is shown and its window has the keyboard.
bool HasFocus();
bool IsHidden();
// Sleeps until the browser's next display refresh (requestAnimationFrame),
// or for `ms` milliseconds when the page is hidden and frames stop.
void WaitForDisplay(int hiddenMs);
// Downloads what the canvas shows as a PNG file.
void SaveCanvasPicture();
// The page's queues of what the player did (web_input.h, web_touch.h).
enum class Queue { Keys = 0, Touches = 1 };
// Calls `line` with each line queued since the last take, in order.
void TakeQueue(Queue queue, const std::function<void(std::string_view line)>& line);

}  // namespace zelk::platform::page
