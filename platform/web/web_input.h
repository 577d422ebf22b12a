// The page's keyboard and focus. The page's script (web/zelk-page.js)
// listens to the browser's key and focus events on the page's main thread,
// decides at once which are the game's (from the key names handed to it
// here) and queues what they did; the queue reaches the game, in the order
// it happened, when the machine next pumps (once a display frame), in
// whichever thread the game runs. Keys are read by KeyboardEvent.code
// (where the key is, not what it says); the typed characters of the name
// entry come from KeyboardEvent.key.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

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

  // Hands the page the game's keys and starts its queue. `onFocus` is
  // called at once (not at the next pump) when the page gains or loses the
  // focus: the sound stops then.
  void Open(void (*onFocus)(void* user, bool focused), void* user);
  void Close();
  void Pump(WebInputSink& sink);
  // Lets go of every key still held (the page lost the focus).
  void ReleaseAll(WebInputSink& sink);
  // The page says the focus came or went (see zelk_web_focus_now).
  static void FocusNow(bool focused);

 private:
  bool open_ = false;
  std::bitset<256> held_;  // by HID usage, as the game has been told
};

}  // namespace zelk::platform
