#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>

namespace zelk::platform {
namespace {

WebAudio* g_audio = nullptr;

// JavaScript inside: clang-format would break its operators.
// clang-format off
EM_JS(int, js_audio_open, (int sampleRate, int blockSamples), {
  return Module.zelk.openAudio(sampleRate, blockSamples) ? 1 : 0;
});

EM_JS(void, js_audio_close, (), { Module.zelk.closeAudio(); });
// clang-format on

}  // namespace

bool WebAudio::Open() {
  if (open_) return true;
  g_audio = this;
  open_ = js_audio_open(SquareSynth::SAMPLE_RATE, BLOCK_SAMPLES) != 0;
  if (!open_) g_audio = nullptr;
  return open_;
}

void WebAudio::Close() {
  if (!open_) return;
  js_audio_close();
  open_ = false;
  g_audio = nullptr;
}

void WebAudio::Set(bool on, uint16_t divisor) {
  if (on == on_ && divisor == divisor_) return;
  on_ = on;
  divisor_ = divisor;
  changed_ = true;
}

void WebAudio::Hold(bool hold) {
  if (hold == hold_) return;
  hold_ = hold;
  changed_ = true;
}

void WebAudio::Fill(float* out, int count) {
  if (changed_) {
    synth_.Set(on_ && !hold_, divisor_);
    changed_ = false;
  }
  while (count > 0) {
    const int n = std::min(count, BLOCK_SAMPLES);
    synth_.Render(block_, static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(block_[i]) / 32768.0f;
    out += n;
    count -= n;
  }
}

}  // namespace zelk::platform

// The page script's way in: it hands over a buffer of `count` floats.
extern "C" EMSCRIPTEN_KEEPALIVE void zelk_audio_fill(float* out, int count) {
  if (zelk::platform::g_audio) zelk::platform::g_audio->Fill(out, count);
}
