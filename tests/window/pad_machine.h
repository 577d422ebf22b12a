// Gamepads without hardware: SDL's virtual joysticks, plugged into a headless
// machine that fetches the pads' events and presses their keys once a
// display frame, just before the retrace, as the window's machine does. Only
// SDL's joystick and game controller parts run; there is no window.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "headless_fixture.h"
#include "platform/headless/headless_machine.h"
#include "platform/sdl/sdl_pads.h"

namespace zelk::testing {

class PadMachine : public platform::HeadlessMachine, private platform::PadKeySink {
 public:
  explicit PadMachine(platform::MachineConfig config = QuietConfig())
      : HeadlessMachine(std::move(config), NoWatchdog()) {
    if (!pads_.Open()) ADD_FAILURE() << "no game controllers: " << SDL_GetError();
  }
  ~PadMachine() override { pads_.Close(); }

  platform::SdlPads& Pads() { return pads_; }
  // Keys from the keyboard, beside the pads.
  void Keyboard(uint8_t code) { QueueKey(code); }
  void Type(const char* utf8) { QueueText(utf8); }
  // Runs before the pads are read at each retrace (a player's hands).
  std::function<void()> beforePads;

 protected:
  void WaitUntil(platform::PitTime due) override {
    if (due == platform::RetraceStart(Frame() + 1)) {
      if (beforePads) beforePads();
      pads_.Pump();
      const platform::PadBindings& bindings = GetPadBindings();
      pads_.Update(platform::PadModeNow(bindings, GameReadsKeys(), true), bindings, Now(), *this);
    }
    HeadlessMachine::WaitUntil(due);
  }

 private:
  void PadKey(int player, uint8_t code) override { QueuePadKey(player, code); }
  void PadText(int, std::string_view utf8) override { QueueText(utf8); }
  platform::SdlPads pads_{false};
};

// A pad with every button and axis of a game controller, plugged in for as
// long as it lives (or until Unplug).
class VirtualPad {
 public:
  // It needs SDL's joysticks, which the machine may open only later.
  VirtualPad() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      ADD_FAILURE() << "no joysticks: " << SDL_GetError();
      return;
    }
    joysticks_ = true;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    joystick_ = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick_) {
      ADD_FAILURE() << "cannot attach a virtual pad: " << SDL_GetError();
      return;
    }
    id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() {
    Unplug();
    if (joysticks_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  SDL_JoystickID Id() const { return id_; }
  void Button(SDL_GameControllerButton b, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
  }
  // Sticks -32768..32767; triggers 0 (let go) to 32767.
  void Axis(SDL_GameControllerAxis a, int value) {
    // A trigger's whole travel is the axis's whole range.
    const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    if (trigger) value = value * 2 - 32768 + (value > 0 ? 1 : 0);
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
  }
  void Unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
  bool joysticks_ = false;
};

}  // namespace zelk::testing
