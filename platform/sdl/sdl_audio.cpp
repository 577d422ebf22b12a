#include "platform/sdl/sdl_audio.h"

#include "platform/sdl/sdl_pacer.h"

namespace zelk::platform {
namespace {

constexpr uint32_t ON_BIT = 1u << 16;
constexpr uint32_t HOLD_BIT = 1u << 17;
constexpr uint32_t PARK_BIT = 1u << 18;
constexpr uint32_t RAW_VOICE_BIT = 1u << 16;
// 512 samples at 48 kHz: a buffer lasts 10.7 ms.
constexpr int BUFFER_SAMPLES = 512;

uint32_t VoiceWord(SpeakerVoice voice) {
  return (voice.raw ? RAW_VOICE_BIT : 0) | static_cast<uint16_t>(voice.volume);
}

SpeakerVoice VoiceOf(uint32_t word) {
  return SpeakerVoice{.raw = (word & RAW_VOICE_BIT) != 0, .volume = static_cast<int>(word & 0xFFFF)};
}

}  // namespace

bool SdlAudio::Open(SpeakerVoice voice) {
  if (device_ != 0) return true;
  synth_.SetVoice(voice);  // before the audio thread starts
  voiceHeard_ = VoiceWord(voice);
  voice_.store(voiceHeard_, std::memory_order_relaxed);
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
  Unpark();
  SDL_CloseAudioDevice(device_);  // waits for the audio thread to finish
  device_ = 0;
}

void SdlAudio::SetVoice(SpeakerVoice voice) {
  if (device_ == 0) {
    synth_.SetVoice(voice);
    return;
  }
  // The synth is the audio thread's: it takes the voice up at its next
  // buffer, as it does the speaker's state (a parked one once it goes on).
  voice_.store(VoiceWord(voice), std::memory_order_release);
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
    shared_.notify_one();  // a wake-up: it does not wait for the audio thread
  }
}

void SdlAudio::Unpark() {
  if (!parked_) return;
  parked_ = false;
  shared_.store(state_, std::memory_order_release);
  shared_.notify_one();
}

void SdlAudio::Idle(int64_t nowNs) {
  if (device_ == 0 || parked_ || nowNs - publishedAtNs_ < PARK_AFTER_NS) return;
  if (restingIn_.load(std::memory_order_acquire) != state_) return;
  parked_ = true;
  shared_.store(state_ | PARK_BIT, std::memory_order_release);
}

void SdlAudio::Fill(void* self, Uint8* stream, int bytes) {
  SdlAudio& audio = *static_cast<SdlAudio*>(self);
  uint32_t state = audio.shared_.load(std::memory_order_acquire);
  // Parked: the sound has died away, and nothing is played until the word
  // changes (the device gets no buffers meanwhile).
  while ((state & PARK_BIT) != 0) {
    audio.shared_.wait(state, std::memory_order_acquire);
    state = audio.shared_.load(std::memory_order_acquire);
  }
  if (const uint32_t voice = audio.voice_.load(std::memory_order_acquire); voice != audio.voiceHeard_) {
    audio.voiceHeard_ = voice;
    audio.synth_.SetVoice(VoiceOf(voice));
  }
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
