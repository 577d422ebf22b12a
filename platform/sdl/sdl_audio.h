// The speaker through an SDL audio device: 48 kHz mono, small buffers. The
// game's thread only stores the speaker's state in one atomic word; the audio
// thread picks it up at its next buffer and renders the square wave.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/sound/square_synth.h"

namespace zelk::platform {

struct AudioStats {
  int bufferSamples = 0;  // 0: no device, the game plays silently
  int sampleRate = 0;
  uint64_t changesHeard = 0;
  double meanPickupMs = 0;  // from a change to the buffer that starts playing it
  double maxPickupMs = 0;
};

class SdlAudio {
 public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() { Close(); }

  // Opens the default device. False when there is none (the game goes on
  // without sound); the reason is in SDL_GetError().
  bool Open(SpeakerVoice voice);
  void Close();
  bool IsOpen() const { return device_ != 0; }

  // The speaker's state (game thread; never waits on the audio thread).
  void Set(bool on, uint16_t divisor);
  // Silence without changing the speaker's state (the game is paused).
  void Hold(bool hold);
  AudioStats Stats() const;

 private:
  static void Fill(void* self, Uint8* stream, int bytes);
  void Publish();

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  // Game thread's copy of the state, and the word the audio thread reads:
  // bit 17 hold, bit 16 speaker on, bits 0..15 the divisor.
  uint32_t state_ = 0;
  std::atomic<uint32_t> shared_{0};
  std::atomic<int64_t> changedAtNs_{0};  // the first change not yet heard
  // Audio thread only.
  SquareSynth synth_;
  uint32_t heard_ = 0;
  std::atomic<uint64_t> pickups_{0};
  std::atomic<int64_t> pickupSumNs_{0};
  std::atomic<int64_t> pickupMaxNs_{0};
};

}  // namespace zelk::platform
