#include "platform/web/web_input.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/keys/dom_keys.h"
#include "platform/keys/key_map.h"
#include "platform/web/web_page.h"

namespace zelk::platform {
namespace {

// JavaScript inside: clang-format would break its operators.
// clang-format off
// The game's keys, as lines "code usage", and the queue opened or closed.
EM_JS(void, js_input_open, (const char* keys), { Module.zelkGame.openInput(UTF8ToString(keys)); });

EM_JS(void, js_input_close, (), { Module.zelkGame.closeInput(); });

// clang-format on

void (*focusCallback)(void*, bool) = nullptr;
void* focusUser = nullptr;

}  // namespace

void WebInput::Open(void (*onFocus)(void*, bool), void* user) {
  if (open_) return;
  open_ = true;
  focusCallback = onFocus;
  focusUser = user;
  std::string keys;
  for (const auto& [code, usage] : EveryDomCode()) {
    if (Set1FromUsbUsage(usage) == 0) continue;
    keys += code + ' ' + std::to_string(usage) + '\n';
  }
  js_input_open(keys.c_str());
}

void WebInput::Close() {
  if (!open_) return;
  open_ = false;
  focusCallback = nullptr;
  js_input_close();
}

void WebInput::FocusNow(bool focused) {
  if (focusCallback) focusCallback(focusUser, focused);
}

// What the page's keys and focus did, as lines: "D usage" and "U usage" (a
// key down, again for each repeat, and up), "T text" (a character typed),
// "F 1" and "F 0" (the focus came or went), "S" (F12: the picture saved).
void WebInput::Pump(WebInputSink& sink) {
  page::TakeQueue(page::Queue::Keys, [&](std::string_view line) {
    const std::string_view rest = line.size() > 2 ? line.substr(2) : std::string_view();
    const int usage = line[0] == 'D' || line[0] == 'U' ? std::atoi(std::string(rest).c_str()) : 0;
    switch (line[0]) {
      case 'D':
        if (usage <= 0 || usage >= 256 || Set1FromUsbUsage(usage) == 0) break;
        held_.set(static_cast<size_t>(usage));
        sink.Key(Set1FromUsbUsage(usage));
        break;
      case 'U':
        if (usage <= 0 || usage >= 256 || !held_.test(static_cast<size_t>(usage))) break;
        held_.reset(static_cast<size_t>(usage));
        sink.Key(static_cast<uint8_t>(Set1FromUsbUsage(usage) | 0x80));
        break;
      case 'T':
        if (!rest.empty()) sink.Text(rest);
        break;
      case 'F':
        if (rest == "1") {
          sink.FocusChanged(true);
        } else {
          ReleaseAll(sink);
          sink.FocusChanged(false);
        }
        break;
      case 'S':
        sink.Screenshot();
        break;
      default:
        break;
    }
  });
}

void WebInput::ReleaseAll(WebInputSink& sink) {
  for (size_t usage = 0; usage < held_.size(); ++usage) {
    if (!held_.test(usage)) continue;
    held_.reset(usage);
    sink.Key(static_cast<uint8_t>(Set1FromUsbUsage(static_cast<int>(usage)) | 0x80));
  }
}

}  // namespace zelk::platform

// The page's script calls this the moment the focus comes or goes.
extern "C" EMSCRIPTEN_KEEPALIVE void zelk_web_focus_now(int focused) {
  zelk::platform::WebInput::FocusNow(focused != 0);
}
