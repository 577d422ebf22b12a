// The speaker through Web Audio: the game's thread only posts the speaker's
// changes, each with its moment in the game's time, once a display refresh;
// the page's AudioWorklet (web/zelk-speaker.mjs) renders them on the
// browser's audio thread as the same band-limited square wave as the
// window's (square_synth.h), each change in its place. Browsers start a
// page's sound only after the player has pressed a key or clicked: until
// then the game plays silently.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/sound/speaker_model.h"

namespace zelk::platform {

class WebAudio {
 public:
  WebAudio() = default;
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;
  ~WebAudio() { Close(); }

  // False when the browser has no Web Audio (the game goes on silently).
  bool Open();
  void Close();
  // The speaker model or the raw wave, and the volume.
  void SetVoice(SpeakerVoice voice);
  // The speaker's state from `now` on.
  void Set(bool on, uint16_t divisor, PitTime now);
  // Hands the changes so far to the worklet.
  void Flush();
  // Silence at once without changing the speaker's state (the game is paused).
  void Hold(bool hold);

 private:
  bool open_ = false;
  bool on_ = false;
  bool hold_ = false;
  uint16_t divisor_ = 0;
  // Pairs: the moment in timer input clocks, then 65536 * on + divisor.
  std::vector<double> pending_;
};

}  // namespace zelk::platform
