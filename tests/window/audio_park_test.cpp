// The audio thread parked while the speaker is silent: only once the sound
// has died away and stayed off a while, never while a tone sounds, and let
// go at once by the next change of the speaker, which it then plays.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_pacer.h"

namespace zelk::platform {
namespace {

class AudioPark : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_TRUE(audio_.Open(SpeakerVoice{})) << SDL_GetError();
  }
  void TearDown() override {
    audio_.Close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Frames of the game thread, half a second apart (the audio thread plays
  // a few buffers between two of them), until the audio thread is parked.
  bool ParksWithin(int frames) {
    for (int i = 0; i < frames && !audio_.Parked(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      audio_.Idle(Pacer::MonotonicNs() + (i + 1) * SdlAudio::PARK_AFTER_NS);
    }
    return audio_.Parked();
  }
  bool Heard(uint64_t changes) {
    for (int i = 0; i < 200 && audio_.Stats().changesHeard < changes; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return audio_.Stats().changesHeard >= changes;
  }
  SdlAudio audio_;
};

TEST_F(AudioPark, ParksOnceSilentAndWakesForTheNextChange) {
  // Not before the silence has lasted.
  audio_.Idle(Pacer::MonotonicNs());
  EXPECT_FALSE(audio_.Parked());
  ASSERT_TRUE(ParksWithin(20));
  audio_.Set(true, 1193);  // 1 kHz
  EXPECT_FALSE(audio_.Parked());
  EXPECT_TRUE(Heard(1));
  // A tone keeps it playing however long it lasts.
  EXPECT_FALSE(ParksWithin(5));
  audio_.Set(false, 1193);
  EXPECT_TRUE(Heard(2));
  EXPECT_TRUE(ParksWithin(20));
  // A pause silences it too, and the end of the pause lets it go.
  audio_.Set(true, 2386);
  EXPECT_TRUE(Heard(3));
  audio_.Hold(true);
  EXPECT_TRUE(ParksWithin(20));
  audio_.Hold(false);
  EXPECT_FALSE(audio_.Parked());
  EXPECT_TRUE(Heard(5));
}

// The audio thread held up in a buffer (preempted, the device's lock in its
// hand) holds up none of the game thread's calls: parking it, a change of
// voice, the speaker's changes. Once it goes on, it plays what they left.
TEST_F(AudioPark, TheGameThreadNeverWaitsForTheAudioThread) {
  // The silence rendered to rest, so that the first Idle below parks.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::promise<void> locked;
  std::promise<void> release;
  std::thread audioHeldUp([&] {
    SDL_LockAudioDevice(audio_.Device());
    locked.set_value();
    release.get_future().wait();
    SDL_UnlockAudioDevice(audio_.Device());
  });
  locked.get_future().wait();
  auto calls = std::async(std::launch::async, [this] {
    audio_.Idle(Pacer::MonotonicNs() + SdlAudio::PARK_AFTER_NS);
    audio_.SetVoice(SpeakerVoice{.raw = true, .volume = 3});
    audio_.Set(true, 1193);
    audio_.Hold(true);
    audio_.Hold(false);
  });
  const bool returned = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  release.set_value();
  audioHeldUp.join();
  calls.wait();
  EXPECT_TRUE(returned) << "a call of the game thread waited for the audio thread";
  EXPECT_FALSE(audio_.Parked());
  EXPECT_TRUE(Heard(1));
}

// Closing a parked device lets its thread go first: no hang.
TEST_F(AudioPark, AParkedDeviceCloses) {
  ASSERT_TRUE(ParksWithin(20));
  audio_.Close();
  EXPECT_FALSE(audio_.IsOpen());
}

}  // namespace
}  // namespace zelk::platform
