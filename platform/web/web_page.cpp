#include "platform/web/web_page.h"

#include <emscripten.h>

#include <cstdlib>

namespace zelk::platform::page {
namespace {

// JavaScript inside: clang-format would break its operators.
// clang-format off
// The game's side of the page (web/page.js) is Module.zelkGame.
// The rectangles: x, y, width and height, 32 bits each.
EM_JS(void, js_put_frame, (const uint8_t* screen, const uint8_t* palette, const PixelRect* rects, int count,
                           double frame), {
  Module.zelkGame.putFrame(screen, palette, rects, count, frame);
});

EM_JS(void, js_show_canvas, (int shown, int squarePixels), { Module.zelkGame.showCanvas(!!shown, !!squarePixels); });

EM_JS(void, js_console_html, (const char* html), { Module.zelkGame.showConsole(UTF8ToString(html)); });

EM_JS(void, js_colours, (const char* css), { Module.zelkGame.setColours(UTF8ToString(css)); });

EM_JS(void, js_status, (const char* text), { Module.zelkGame.status(UTF8ToString(text)); });

EM_JS(void, js_note_frame, (double frame), { Module.zelkGame.noteFrame(frame); });

EM_JS(void, js_note_lost, (double ms), { Module.zelkGame.noteLost(ms); });

EM_JS(void, js_ended, (), { Module.zelkGame.ended(); });

EM_JS(int, js_has_focus, (), { return Module.zelkGame.hasFocus() ? 1 : 0; });

EM_JS(int, js_is_hidden, (), { return Module.zelkGame.isHidden() ? 1 : 0; });

// A call that sleeps: the game's stack is unwound (Asyncify) and rewound
// when the browser calls back (see waitForDisplay in web/page.js).
EM_ASYNC_JS(void, js_wait_for_display, (int hiddenMs), { await Module.zelkGame.waitForDisplay(hiddenMs); });

EM_JS(void, js_save_canvas, (), { Module.zelkGame.saveCanvas(); });

// A queue's lines since the last take, null when there are none (malloc'ed).
EM_JS(char*, js_take_queue, (int queue), {
  const taken = Module.zelkGame.takeQueue(queue);
  if (!taken) return 0;
  const bytes = lengthBytesUTF8(taken) + 1;
  const at = _malloc(bytes);
  stringToUTF8(taken, at, bytes);
  return at;
});
// clang-format on

}  // namespace

double NowMs() { return emscripten_get_now(); }
void PutFrame(const uint8_t* screen, const uint8_t* palette, const PixelRect* rects, int count, uint64_t frame) {
  static_assert(sizeof(PixelRect) == 16, "the page reads four 32-bit numbers a rectangle");
  js_put_frame(screen, palette, rects, count, static_cast<double>(frame));
}
void ShowCanvas(bool shown, bool squarePixels) { js_show_canvas(shown ? 1 : 0, squarePixels ? 1 : 0); }
void SetConsoleHtml(const std::string& html) { js_console_html(html.c_str()); }
void SetConsoleColours(const std::string& css) { js_colours(css.c_str()); }
void SetStatus(const std::string& text) { js_status(text.c_str()); }
void NoteFrame(uint64_t frame) { js_note_frame(static_cast<double>(frame)); }
void NoteTimeLost(double ms) { js_note_lost(ms); }
void ProgramEnded() { js_ended(); }
bool HasFocus() { return js_has_focus() != 0; }
bool IsHidden() { return js_is_hidden() != 0; }
void WaitForDisplay(int hiddenMs) { js_wait_for_display(hiddenMs); }
void SaveCanvasPicture() { js_save_canvas(); }

void TakeQueue(Queue queue, const std::function<void(std::string_view line)>& line) {
  char* taken = js_take_queue(static_cast<int>(queue));
  if (!taken) return;
  // Copied first: a line's handler may queue more.
  const std::string lines = taken;
  std::free(taken);
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    if (end > at) line(std::string_view(lines.data() + at, end - at));
    at = end + 1;
  }
}

}  // namespace zelk::platform::page
