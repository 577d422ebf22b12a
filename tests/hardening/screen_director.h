// A headless machine that plays the game from what it shows: when a screen
// comes up, and a few frames later, it presses a key, types, or ends the
// run as a player, the window or the system would. Steps run in order, each
// waiting for its screen, so a test reads like the way through the game and
// does not hang on frame numbers that move when a screen changes.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "headless_fixture.h"
#include "platform/headless/headless_machine.h"
#include "tools/soak/screen_probe.h"

namespace zelk::testing {

using soak::Screen;

class DirectedMachine : public platform::HeadlessMachine {
 public:
  struct Step {
    soak::Screen screen;  // wait until this screen is up ...
    uint64_t after;       // ... for this many frames
    std::function<void(DirectedMachine&)> act;
  };

  explicit DirectedMachine(std::vector<Step> steps, platform::MachineConfig config = QuietConfig())
      : HeadlessMachine(std::move(config), NoWatchdog()), steps_(std::move(steps)) {}

  // A key pressed now and let go two frames later.
  void Tap(uint8_t key) {
    QueueKey(key);
    releases_.push_back({Frame() + 2, key});
  }
  void Type(const std::string& utf8) { QueueText(utf8); }
  // The signal arrives now; it ends the program at its next wait.
  void Signal(int sig) {
    triggerFrame_ = Frame();
    std::raise(sig);
  }
  // The window's close button.
  void Close() {
    triggerFrame_ = Frame();
    RequestExit(0);
  }

  bool AllStepsDone() const { return next_ == steps_.size(); }
  uint64_t TriggerFrame() const { return triggerFrame_; }
  // The screens in the order they came up.
  const std::vector<soak::Screen>& Seen() const { return seen_; }

  // What the machine was like when the graphics mode ended, the moment the
  // program gives the machine back.
  struct GivenBack {
    bool happened = false;
    bool timerBack = false;
    bool keyboardBack = false;
    bool speakerOff = false;
    std::string consoleSoFar;
  };
  const GivenBack& AtTextMode() const { return atTextMode_; }

  // Back as it was at power-on: the system's own timer and keyboard, the
  // speaker quiet, the text mode.
  bool MachineGivenBack() const {
    return !InGraphicsMode() && GetTimerHandler() == &platform::SystemClockTick &&
           GetKeyboardHandler() == &platform::Machine::SystemKeyboardHandler && !SpeakerIsOn();
  }

 protected:
  void Present() override {
    HeadlessMachine::Present();
    for (size_t i = 0; i < releases_.size();) {
      if (releases_[i].first <= Frame()) {
        QueueKey(static_cast<uint8_t>(releases_[i].second | 0x80));
        releases_.erase(releases_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    const soak::Screen now = soak::ProbeScreen(*this);
    if (seen_.empty() || seen_.back() != now) seen_.push_back(now);
    if (next_ >= steps_.size()) return;
    const Step& step = steps_[next_];
    if (now != step.screen) {
      since_ = 0;
      return;
    }
    if (since_ == 0) since_ = Frame();
    if (Frame() - since_ < step.after) return;
    ++next_;
    since_ = 0;
    step.act(*this);
  }

  void OnGraphicsMode(bool on) override {
    HeadlessMachine::OnGraphicsMode(on);
    if (on) return;
    atTextMode_.happened = true;
    atTextMode_.timerBack = GetTimerHandler() == &platform::SystemClockTick;
    atTextMode_.keyboardBack = GetKeyboardHandler() == &platform::Machine::SystemKeyboardHandler;
    atTextMode_.speakerOff = !SpeakerIsOn();
    atTextMode_.consoleSoFar = ConsoleCapture();
  }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  uint64_t since_ = 0;
  std::vector<std::pair<uint64_t, uint8_t>> releases_;
  std::vector<soak::Screen> seen_;
  uint64_t triggerFrame_ = 0;
  GivenBack atTextMode_;
};

// Steps that press a key on a screen.
inline DirectedMachine::Step Press(soak::Screen screen, uint64_t after, uint8_t key) {
  return {screen, after, [key](DirectedMachine& m) { m.Tap(key); }};
}

}  // namespace zelk::testing
