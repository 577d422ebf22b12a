#include "platform/web/web_pads.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

namespace zelk::platform {
namespace {

// The standard layout's buttons.
struct ButtonOf {
  int standard;
  PadButton pad;
};
constexpr ButtonOf BUTTONS[] = {
    {0, PadButton::A},         {1, PadButton::B},          {2, PadButton::X},       {3, PadButton::Y},
    {8, PadButton::Back},      {9, PadButton::Start},      {12, PadButton::DpadUp}, {13, PadButton::DpadDown},
    {14, PadButton::DpadLeft}, {15, PadButton::DpadRight},
};
constexpr int LEFT_TRIGGER = 6;
constexpr int RIGHT_TRIGGER = 7;
constexpr int STICK_X = 0;

// -1..1 (or 0..1) in the Gamepad API, in SDL's ranges for PadKeys.
int16_t Scaled(double value) { return static_cast<int16_t>(std::clamp(value, -1.0, 1.0) * 32767.0); }

PadReading Read(const EmscriptenGamepadEvent& pad) {
  PadReading r;
  for (const ButtonOf& b : BUTTONS) {
    if (b.standard < pad.numButtons && pad.digitalButton[b.standard]) r.Press(b.pad);
  }
  if (pad.numAxes > STICK_X) r.stickX = Scaled(pad.axis[STICK_X]);
  if (pad.numButtons > RIGHT_TRIGGER) {
    r.leftTrigger = Scaled(pad.analogButton[LEFT_TRIGGER]);
    r.rightTrigger = Scaled(pad.analogButton[RIGHT_TRIGGER]);
  }
  return r;
}

bool Usable(const EmscriptenGamepadEvent& pad) {
  return pad.connected && std::strcmp(pad.mapping, "standard") == 0;
}

const char* CarOf(int player) { return player == 1 ? "red car (player 1)" : "yellow car (player 2)"; }

}  // namespace

WebPads::WebPads(void (*announce)(const std::string& line)) : announce_(announce) {
  emscripten_set_gamepadconnected_callback(this, true, &WebPads::OnConnected);
}

WebPads::~WebPads() { emscripten_set_gamepadconnected_callback(nullptr, true, nullptr); }

int WebPads::OnConnected(int, const EmscriptenGamepadEvent*, void* self) {
  static_cast<WebPads*>(self)->padSeen_ = true;
  return EM_FALSE;
}

void WebPads::Update(PadMode mode, const PadBindings& bindings, PitTime now, PadKeySink& sink) {
  if (!padSeen_ || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = emscripten_get_num_gamepads();
  // Pads that went: their keys go, their players are free.
  for (Slot& slot : slots_) {
    if (slot.index < 0) continue;
    EmscriptenGamepadEvent pad{};
    if (slot.index < count &&
        emscripten_get_gamepad_status(static_cast<int>(slot.index), &pad) == EMSCRIPTEN_RESULT_SUCCESS &&
        Usable(pad)) {
      continue;
    }
    Announce(slot, "no longer drives the");
    slot.keys.ReleaseAll(sink);
    slot.index = -1;
  }
  // New pads take the free players, in the browser's order.
  for (int i = 0; i < count; ++i) {
    if (std::any_of(std::begin(slots_), std::end(slots_), [&](const Slot& s) { return s.index == i; }))
      continue;
    EmscriptenGamepadEvent pad{};
    if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !Usable(pad)) continue;
    auto* free =
        std::find_if(std::begin(slots_), std::end(slots_), [](const Slot& s) { return s.index < 0; });
    if (free == std::end(slots_)) break;  // both players have a pad: this one waits
    free->index = i;
    free->name = pad.id;
    Announce(*free, "drives the");
  }
  for (Slot& slot : slots_) {
    PadReading reading;
    EmscriptenGamepadEvent pad{};
    if (slot.index >= 0 &&
        emscripten_get_gamepad_status(static_cast<int>(slot.index), &pad) == EMSCRIPTEN_RESULT_SUCCESS) {
      reading = Read(pad);
    }
    slot.keys.Update(reading, mode, bindings, now, sink);
  }
}

void WebPads::Announce(const Slot& slot, const char* what) const {
  if (announce_) {
    announce_("gamepad \"" + slot.name + "\" " + what + " " + CarOf(slot.keys.Player()));
  }
}

}  // namespace zelk::platform
