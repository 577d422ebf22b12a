#include "platform/sdl/sdl_audio.h"

#include "platform/sdl/sdl_pacer.h"

namespace zelk::platform {
namespace {

constexpr uint32_t ON_BIT = 1u << 16;
constexpr uint32_t HOLD_BIT = 1u << 17;
// 512 samples at 48 kHz: a buffer lasts 10.7 ms.
constexpr int BUFFER_SAMPLES = 512;

}  // namespace

bool SdlAudio::Open(SpeakerVoice voice) {
  if (device_ != 0) return true;
  synth_.SetVoice(voice);  // before the audio thread starts
  // A change made before the device opened is picked up as it starts, not
  // a delay of the audio thread's.
  changedAtNs_.store(0, std::memory_order_relaxed);
  SDL_AudioSpec want{};
  want.freq = SquareSynth::SAMPLE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BUFFER_SAMPLES;
  want.callback = &SdlAudio::Fill;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the hardware wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
  if (device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::Close() {
  if (device_ == 0) return;
  if (parked_) SDL_UnlockAudioDevice(device_);
  parked_ = false;
  SDL_CloseAudioDevice(device_);  // waits for the audio thread to finish
  device_ = 0;
}

void SdlAudio::SetVoice(SpeakerVoice voice) {
  if (device_ == 0) {
    synth_.SetVoice(voice);
    return;
  }
  // The synth is the audio thread's: it waits for the buffer in hand.
  SDL_LockAudioDevice(device_);
  synth_.SetVoice(voice);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::Set(bool on, uint16_t divisor) {
  const uint32_t state = (state_ & HOLD_BIT) | (on ? ON_BIT : 0) | divisor;
  if (state == state_) return;
  state_ = state;
  Publish();
}

void SdlAudio::Hold(bool hold) {
  const uint32_t state = hold ? state_ | HOLD_BIT : state_ & ~HOLD_BIT;
  if (state == state_) return;
  state_ = state;
  Publish();
}

void SdlAudio::Publish() {
  publishedAtNs_ = Pacer::MonotonicNs();
  int64_t none = 0;
  changedAtNs_.compare_exchange_strong(none, publishedAtNs_, std::memory_order_relaxed);
  shared_.store(state_, std::memory_order_release);
  if (parked_) {
    parked_ = false;
    SDL_UnlockAudioDevice(device_);
  }
}

void SdlAudio::Idle(int64_t nowNs) {
  if (device_ == 0 || parked_ || nowNs - publishedAtNs_ < PARK_AFTER_NS) return;
  if (restingIn_.load(std::memory_order_acquire) != state_) return;
  SDL_LockAudioDevice(device_);
  parked_ = true;
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
  SdlAudio& audio = *static_cast<SdlAudio*>(self);
  const uint32_t state = audio.shared_.load(std::memory_order_acquire);
  if (state != audio.heard_) {
    audio.heard_ = state;
    const bool on = (state & ON_BIT) != 0 && (state & HOLD_BIT) == 0;
    audio.synth_.Set(on, static_cast<uint16_t>(state & 0xFFFF));
    const int64_t since = audio.changedAtNs_.exchange(0, std::memory_order_relaxed);
    if (since != 0) {
      const int64_t delay = Pacer::MonotonicNs() - since;
      audio.pickups_.fetch_add(1, std::memory_order_relaxed);
      audio.pickupSumNs_.fetch_add(delay, std::memory_order_relaxed);
      if (delay > audio.pickupMaxNs_.load(std::memory_order_relaxed)) {
        audio.pickupMaxNs_.store(delay, std::memory_order_relaxed);
      }
    }
  }
  audio.synth_.Render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
  audio.restingIn_.store(audio.synth_.AtRest() ? state : RESTLESS, std::memory_order_release);
}

AudioStats SdlAudio::Stats() const {
  AudioStats stats;
  if (device_ != 0) {
    stats.bufferSamples = spec_.samples;
    stats.sampleRate = spec_.freq;
  }
  stats.changesHeard = pickups_.load(std::memory_order_relaxed);
  if (stats.changesHeard != 0) {
    stats.meanPickupMs =
        static_cast<double>(pickupSumNs_.load()) / 1e6 / static_cast<double>(stats.changesHeard);
    stats.maxPickupMs = static_cast<double>(pickupMaxNs_.load()) / 1e6;
  }
  return stats;
}

}  // namespace zelk::platform
