// The speaker through an SDL audio device: 48 kHz mono, small buffers. The
// game's thread only stores the speaker's state in one atomic word; the audio
// thread picks it up at its next buffer and renders the square wave. Once the
// speaker has been off a while and the sound has died away, the audio thread
// is parked: it waits on that word at the start of its next buffer, so that
// a silent game does not wake it a hundred times a second to hear nothing;
// the next change of the speaker lets it go at once. The game's thread never
// takes the device's lock: an audio thread held up in its buffer (preempted,
// while a real-time frame thread waits) holds up no frame.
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
  SDL_AudioDeviceID Device() const { return device_; }

  // The speaker's state (game thread; never waits on the audio thread).
  void Set(bool on, uint16_t divisor);
  // The speaker's voice from the next buffer on (game thread; never waits).
  void SetVoice(SpeakerVoice voice);
  // Silence without changing the speaker's state (the game is paused).
  void Hold(bool hold);
  // Once a display frame (game thread; never waits): parks the audio thread
  // when the speaker has been silent for PARK_AFTER_NS and the audio thread
  // has rendered it to rest. It stops before its next buffer.
  void Idle(int64_t nowNs);
  bool Parked() const { return parked_; }
  static constexpr int64_t PARK_AFTER_NS = 500'000'000;
  AudioStats Stats() const;

 private:
  static void Fill(void* self, Uint8* stream, int bytes);
  void Publish();
  // Lets a parked audio thread go, the speaker's state unchanged.
  void Unpark();

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  // Game thread's copy of the state, and the word the audio thread reads:
  // bit 18 parked (the audio thread waits for the word to change), bit 17
  // hold, bit 16 speaker on, bits 0..15 the divisor.
  uint32_t state_ = 0;
  std::atomic<uint32_t> shared_{0};
  // The voice, for the audio thread's next buffer: bit 16 raw, bits 0..15
  // the volume.
  std::atomic<uint32_t> voice_{0};
  std::atomic<int64_t> changedAtNs_{0};  // the first change not yet heard
  int64_t publishedAtNs_ = 0;
  bool parked_ = false;
  // The state the audio thread has heard and rendered to rest, or RESTLESS.
  static constexpr uint32_t RESTLESS = ~0u;
  std::atomic<uint32_t> restingIn_{RESTLESS};
  // Audio thread only.
  SquareSynth synth_;
  uint32_t heard_ = 0;
  uint32_t voiceHeard_ = 0;
  std::atomic<uint64_t> pickups_{0};
  std::atomic<int64_t> pickupSumNs_{0};
  std::atomic<int64_t> pickupMaxNs_{0};
};

}  // namespace zelk::platform
