// The game in its real window for a test: SDL's dummy display and sound,
// real time, the data files in a fresh folder. A retrace hook samples each
// frame of the title or of the race and lets the test act there, pushing
// window events as the window system would.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dev/timer.h"
#include "headless_fixture.h"
#include "pad_machine.h"
#include "platform/faces/keys.h"
#include "platform/sdl/sdl_machine.h"
#include "race/race_loop.h"
#include "shell/startup.h"

namespace zelk::testing {

using Clock = std::chrono::steady_clock;

inline void PushFocus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

inline void PushKey(SDL_Scancode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = key;
  SDL_PushEvent(&e);
}

struct Sample {
  uint64_t frame;
  Clock::time_point wall;
  uint32_t raceClock;
};

// One run: what the hook counts, what it does, what it saw.
struct WindowRun {
  bool race = false;     // count the frames of the race, else those of the title from frame 80
  uint64_t endAt = 120;  // the counted frame that ends the run
  bool withPad = false;  // a virtual pad plugged in before the start
  std::function<void(WindowRun&)> onFrame;  // at each counted frame
  std::vector<uint64_t> dumpFrames;  // screens written into the test's folder as frame-NNNNNN.bin
  VirtualPad* pad = nullptr;
  uint64_t counted = 0;
  std::vector<Sample> samples;
  std::thread helper;  // joined when the run is over
};

inline WindowRun*& CurrentRun() {
  static WindowRun* run = nullptr;
  return run;
}

inline void OnWindowRetrace(uint64_t frame) {
  WindowRun& run = *CurrentRun();
  if (run.race ? !platform::TheKeys().Racing() : frame < 80) return;
  ++run.counted;
  run.samples.push_back({frame, Clock::now(), dev::stopwatches[1]});
  if (run.onFrame) run.onFrame(run);
  if (run.counted == run.endAt) platform::TheMachine().RequestExit(0);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir_.CopyGameData();
  }

  // Plays the game until the run ends; the record of its keys in `record`.
  int Play(WindowRun& run, bool pause, const std::string& input, std::string* record) {
    platform::MachineConfig config;
    config.echoConsole = false;
    config.seed = 1;
    config.input = platform::ParseInputScript(input, "input");
    config.recordFile = (dir_.Path() / "record").string();
    config.dumpFrames = run.dumpFrames;
    config.dumpDir = dir_.Path().string();
    platform::WindowOptions window;
    window.scale = 1;
    window.pauseOnFocusLoss = pause;
    auto machine = platform::CreateSdlMachine(std::move(config), window);
    std::unique_ptr<VirtualPad> pad;
    if (run.withPad) pad = std::make_unique<VirtualPad>();
    run.pad = pad.get();
    CurrentRun() = &run;
    platform::SetMachine(machine.get());
    machine->SetRetraceHook(&OnWindowRetrace);
    const int code = shell::RunProgram();
    if (run.helper.joinable()) run.helper.join();
    pad.reset();
    machine->Release();
    platform::SetMachine(nullptr);
    machine.reset();
    CurrentRun() = nullptr;
    std::ifstream in(dir_.Path() / "record");
    record->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return code;
  }

  TempDir dir_;
};

}  // namespace zelk::testing
