#include "platform/web/web_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/keys/dom_keys.h"
#include "platform/keys/key_map.h"

namespace zelk::platform {
namespace {

constexpr int USAGE_F5 = 62;
constexpr int USAGE_F11 = 68;
constexpr int USAGE_F12 = 69;
const char* const WINDOW = EMSCRIPTEN_EVENT_TARGET_WINDOW;

// The page's text box for a phone's keyboard has the focus: its keys are
// its own (it hands the game what they type).
EM_JS(int, js_text_box_focused, (), { return Module.zelk.textBoxFocused() ? 1 : 0; });

// One character typed, not a key name ("Enter", "Shift", "Dead").
bool IsTypedCharacter(const char* key) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(key);
  if (bytes[0] == 0) return false;
  size_t length = 1;
  if (bytes[0] >= 0xF0) {
    length = 4;
  } else if (bytes[0] >= 0xE0) {
    length = 3;
  } else if (bytes[0] >= 0xC0) {
    length = 2;
  }
  for (size_t i = 1; i < length; ++i) {
    if (bytes[i] == 0) return false;
  }
  return bytes[length] == 0 && bytes[0] >= 0x20 && bytes[0] != 0x7F;
}

// The window's own focus and blur, not those of the page's buttons and
// text box (a listener on the window in the capture phase hears them too).
bool IsTheWindow(const void* event) {
  return std::strcmp(static_cast<const EmscriptenFocusEvent*>(event)->nodeName, "#window") == 0;
}

}  // namespace

void WebInput::Open(void (*onFocus)(void*, bool), void* user) {
  if (open_) return;
  open_ = true;
  onFocus_ = onFocus;
  user_ = user;
  auto key = [](auto fn) { return reinterpret_cast<em_key_callback_func>(fn); };
  auto focus = [](auto fn) { return reinterpret_cast<em_focus_callback_func>(fn); };
  emscripten_set_keydown_callback(WINDOW, this, true, key(&WebInput::OnKeyDown));
  emscripten_set_keyup_callback(WINDOW, this, true, key(&WebInput::OnKeyUp));
  emscripten_set_focus_callback(WINDOW, this, true, focus(&WebInput::OnFocus));
  emscripten_set_blur_callback(WINDOW, this, true, focus(&WebInput::OnBlur));
  emscripten_set_visibilitychange_callback(
      this, true, reinterpret_cast<em_visibilitychange_callback_func>(&WebInput::OnVisibility));
}

void WebInput::Close() {
  if (!open_) return;
  open_ = false;
  emscripten_set_keydown_callback(WINDOW, nullptr, true, nullptr);
  emscripten_set_keyup_callback(WINDOW, nullptr, true, nullptr);
  emscripten_set_focus_callback(WINDOW, nullptr, true, nullptr);
  emscripten_set_blur_callback(WINDOW, nullptr, true, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
}

int WebInput::OnKeyDown(int, const void* event, void* self) {
  auto& input = *static_cast<WebInput*>(self);
  const auto& e = *static_cast<const EmscriptenKeyboardEvent*>(event);
  const int usage = UsbUsageFromDomCode(e.code);
  if (js_text_box_focused()) return EM_FALSE;
  // The browser keeps reload and full screen; F12 is the page's screenshot.
  if (usage == USAGE_F5 || usage == USAGE_F11) return EM_FALSE;
  // Without the focus (a key that repeats while the player looks elsewhere)
  // nothing reaches the game.
  if (!input.focused_) return EM_FALSE;
  if (usage == USAGE_F12) {
    if (!e.repeat) input.queue_.push_back({Kind::Screenshot, 0, {}});
    return EM_TRUE;
  }
  bool taken = false;
  if (usage > 0 && usage < 256 && Set1FromUsbUsage(usage) != 0) {
    input.down_.set(static_cast<size_t>(usage));
    // Auto-repeat is one more press, as the keyboard sends it.
    input.queue_.push_back({Kind::Down, static_cast<uint8_t>(usage), {}});
    taken = true;
  }
  if (!e.ctrlKey && !e.metaKey && IsTypedCharacter(e.key)) {
    input.queue_.push_back({Kind::Text, 0, e.key});
    taken = true;
  }
  // The game's keys do nothing else on the page (Space does not scroll,
  // F1 opens no help, the arrows move no page).
  return taken ? EM_TRUE : EM_FALSE;
}

int WebInput::OnKeyUp(int, const void* event, void* self) {
  auto& input = *static_cast<WebInput*>(self);
  const auto& e = *static_cast<const EmscriptenKeyboardEvent*>(event);
  const int usage = UsbUsageFromDomCode(e.code);
  if (usage <= 0 || usage >= 256 || !input.down_.test(static_cast<size_t>(usage))) return EM_FALSE;
  input.down_.reset(static_cast<size_t>(usage));
  input.queue_.push_back({Kind::Up, static_cast<uint8_t>(usage), {}});
  return EM_TRUE;
}

void WebInput::FocusNow(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (!focused) down_.reset();
  queue_.push_back({focused ? Kind::Focus : Kind::Blur, 0, {}});
  if (onFocus_) onFocus_(user_, focused);
}

int WebInput::OnFocus(int, const void* event, void* self) {
  if (!IsTheWindow(event)) return EM_FALSE;
  auto& input = *static_cast<WebInput*>(self);
  if (!emscripten_run_script_int("document.visibilityState === 'hidden' ? 1 : 0")) input.FocusNow(true);
  return EM_FALSE;
}

int WebInput::OnBlur(int, const void* event, void* self) {
  if (!IsTheWindow(event)) return EM_FALSE;
  static_cast<WebInput*>(self)->FocusNow(false);
  return EM_FALSE;
}

int WebInput::OnVisibility(int, const void* event, void* self) {
  auto& input = *static_cast<WebInput*>(self);
  const auto& e = *static_cast<const EmscriptenVisibilityChangeEvent*>(event);
  input.FocusNow(!e.hidden && emscripten_run_script_int("document.hasFocus() ? 1 : 0") != 0);
  return EM_FALSE;
}

void WebInput::Pump(WebInputSink& sink) {
  // Taken first: a handler may queue more.
  std::vector<Event> events;
  events.swap(queue_);
  for (const Event& e : events) {
    switch (e.kind) {
      case Kind::Down:
        held_.set(e.usage);
        sink.Key(Set1FromUsbUsage(e.usage));
        break;
      case Kind::Up:
        if (!held_.test(e.usage)) break;
        held_.reset(e.usage);
        sink.Key(static_cast<uint8_t>(Set1FromUsbUsage(e.usage) | 0x80));
        break;
      case Kind::Text:
        sink.Text(e.text);
        break;
      case Kind::Focus:
        sink.FocusChanged(true);
        break;
      case Kind::Blur:
        ReleaseAll(sink);
        sink.FocusChanged(false);
        break;
      case Kind::Screenshot:
        sink.Screenshot();
        break;
    }
  }
}

void WebInput::ReleaseAll(WebInputSink& sink) {
  for (size_t usage = 0; usage < held_.size(); ++usage) {
    if (!held_.test(usage)) continue;
    held_.reset(usage);
    sink.Key(static_cast<uint8_t>(Set1FromUsbUsage(static_cast<int>(usage)) | 0x80));
  }
}

}  // namespace zelk::platform
