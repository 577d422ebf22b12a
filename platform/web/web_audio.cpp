/*
 * Queues the speaker's changes in pending_ and hands them to the page's script in batches. Set
 * appends a change, and Flush sends what has gathered. Until Open succeeds, nothing is queued or
 * sent.
 */
#include "platform/web/web_audio.h"

#include <emscripten.h>

namespace zelk::platform {
namespace {

// JavaScript inside: clang-format would break its operators.
// clang-format off
EM_JS(int, js_audio_open, (), { return Module.zelkGame.openAudio() ? 1 : 0; });

EM_JS(void, js_audio_close, (), { Module.zelkGame.closeAudio(); });

// The shift by 3 turns a byte address into an index of 8-byte doubles; slice copies them, so the
// caller may clear its vector at once.
EM_JS(void, js_audio_changes, (const double* changes, int count), {
  Module.zelkGame.speakerChanges(HEAPF64.slice(changes >> 3, (changes >> 3) + count));
});

EM_JS(void, js_audio_hold, (int hold), { Module.zelkGame.speakerHold(!!hold); });

EM_JS(void, js_audio_voice, (int raw, int volume), { Module.zelkGame.speakerVoice(!!raw, volume); });
// clang-format on

}  // namespace

bool WebAudio::Open() {
  if (!open_) open_ = js_audio_open() != 0;
  return open_;
}

void WebAudio::SetVoice(SpeakerVoice voice) {
  if (open_) js_audio_voice(voice.raw ? 1 : 0, voice.volume);
}

void WebAudio::Close() {
  if (!open_) return;
  js_audio_close();
  open_ = false;
  pending_.clear();
}

void WebAudio::Set(bool on, uint16_t divisor, PitTime now) {
  if (!open_ || (on == on_ && divisor == divisor_)) return;
  on_ = on;
  divisor_ = divisor;
  pending_.push_back(static_cast<double>(now));
  // A divisor stays below 65536, so both fit one number: 1193 gives 66729 when on, 1193 when off.
  pending_.push_back((on ? 65536.0 : 0.0) + divisor);
}

void WebAudio::Flush() {
  if (pending_.empty()) return;
  js_audio_changes(pending_.data(), static_cast<int>(pending_.size()));
  pending_.clear();
}

void WebAudio::Hold(bool hold) {
  if (!open_ || hold == hold_) return;
  hold_ = hold;
  Flush();
  js_audio_hold(hold ? 1 : 0);
}

}  // namespace zelk::platform
