// The page's keyboard and focus. The browser reports keys while the game
// sleeps between frames; they wait in a queue and reach the game, in the
// order they happened, when the machine next pumps (once a display frame).
// Keys are read by KeyboardEvent.code (where the key is, not what it says);
// the typed characters of the name entry come from KeyboardEvent.key.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::platform {

class WebInputSink {
 public:
  virtual void Key(uint8_t code) = 0;  // set-1, release | 0x80
  virtual void Text(std::string_view utf8) = 0;
  virtual void FocusChanged(bool focused) = 0;
  virtual void Screenshot() = 0;

 protected:
  ~WebInputSink() = default;
};

class WebInput {
 public:
  WebInput() = default;
  WebInput(const WebInput&) = delete;
  WebInput& operator=(const WebInput&) = delete;
  ~WebInput() { Close(); }

  // Listens to the page's window. `onFocus` is called at once (not at the
  // next pump) when the page gains or loses the focus: the sound stops then.
  void Open(void (*onFocus)(void* user, bool focused), void* user);
  void Close();
  void Pump(WebInputSink& sink);
  // Lets go of every key still held (the page lost the focus).
  void ReleaseAll(WebInputSink& sink);

 private:
  enum class Kind : uint8_t { Down, Up, Text, Focus, Blur, Screenshot };
  struct Event {
    Kind kind;
    uint8_t usage = 0;
    std::string text;
  };
  static int OnKeyDown(int type, const void* event, void* self);
  static int OnKeyUp(int type, const void* event, void* self);
  static int OnFocus(int type, const void* event, void* self);
  static int OnBlur(int type, const void* event, void* self);
  static int OnVisibility(int type, const void* event, void* self);
  void FocusNow(bool focused);

  bool open_ = false;
  bool focused_ = true;
  void (*onFocus_)(void*, bool) = nullptr;
  void* user_ = nullptr;
  std::vector<Event> queue_;
  std::bitset<256> down_;  // by HID usage, as the browser has reported them
  std::bitset<256> held_;  // by HID usage, as the game has been told
};

}  // namespace zelk::platform
