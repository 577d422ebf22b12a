// The speaker through Web Audio: the same band-limited square wave as the
// window's (square_synth.h), rendered on the page's thread in blocks of 1,024
// samples at 48 kHz (21 ms) when the browser asks for them. The speaker's
// state changes take effect at the next block. Browsers start a page's
// sound only after the player has pressed a key or clicked: until then the
// game plays silently.
#pragma once

#include <cstdint>

#include "platform/sound/square_synth.h"

namespace zelk::platform {

class WebAudio {
 public:
  static constexpr int BLOCK_SAMPLES = 1024;

  WebAudio() = default;
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;
  ~WebAudio() { Close(); }

  // False when the browser has no Web Audio (the game goes on silently).
  bool Open();
  void Close();
  void Set(bool on, uint16_t divisor);
  // Silence without changing the speaker's state (the game is paused).
  void Hold(bool hold);

  // The browser's request for the next block (called from the page script).
  void Fill(float* out, int count);

 private:
  bool open_ = false;
  bool on_ = false;
  bool hold_ = false;
  uint16_t divisor_ = 0;
  bool changed_ = true;
  SquareSynth synth_;
  int16_t block_[BLOCK_SAMPLES] = {};
};

}  // namespace zelk::platform
