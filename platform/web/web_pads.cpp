#include "platform/web/web_pads.h"

#include <emscripten.h>

#include <algorithm>

namespace zelk::platform {
namespace {

// A pad as the page's script last read it (navigator.getGamepads(), which
// only the page's main thread has).
constexpr int MAX_BUTTONS = 17;
constexpr int MAX_AXES = 4;
struct PadState {
  bool connected = false;
  bool standard = false;  // the standard layout
  int numButtons = 0;
  int numAxes = 0;
  bool digitalButton[MAX_BUTTONS] = {};
  double analogButton[MAX_BUTTONS] = {};
  double axis[MAX_AXES] = {};
  char id[64] = {};
};

// JavaScript inside: clang-format would break its operators.
// clang-format off
// How many pads the browser has places for; 0 until it has shown the page one.
EM_JS(int, js_pads_count, (), { return Module.zelkGame.padCount(); });

// Pad `index` into `values` (buttons, axes, then each button pressed and
// its value, then the axes) and `id`; 0 when there is none.
EM_JS(int, js_pad_read, (int index, double* values, char* id, int idBytes), {
  const pad = Module.zelkGame.pad(index);
  if (!pad) return 0;
  const at = values >> 3;
  const buttons = Math.min(pad.buttons.length >> 1, 17);
  const axes = Math.min(pad.axes.length, 4);
  HEAPF64[at] = buttons;
  HEAPF64[at + 1] = axes;
  HEAPF64[at + 2] = pad.standard ? 1 : 0;
  for (let i = 0; i < buttons; i++) {
    HEAPF64[at + 3 + 2 * i] = pad.buttons[2 * i];
    HEAPF64[at + 4 + 2 * i] = pad.buttons[2 * i + 1];
  }
  for (let i = 0; i < axes; i++) HEAPF64[at + 3 + 2 * 17 + i] = pad.axes[i];
  stringToUTF8(pad.id, id, idBytes);
  return 1;
});
// clang-format on

bool ReadPad(int index, PadState& pad) {
  double values[3 + 2 * MAX_BUTTONS + MAX_AXES] = {};
  if (js_pad_read(index, values, pad.id, sizeof pad.id) == 0) return false;
  pad.connected = true;
  pad.numButtons = static_cast<int>(values[0]);
  pad.numAxes = static_cast<int>(values[1]);
  pad.standard = values[2] != 0;
  for (int i = 0; i < pad.numButtons; ++i) {
    pad.digitalButton[i] = values[3 + 2 * i] != 0;
    pad.analogButton[i] = values[4 + 2 * i];
  }
  for (int i = 0; i < pad.numAxes; ++i) pad.axis[i] = values[3 + 2 * MAX_BUTTONS + i];
  return true;
}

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

PadReading Read(const PadState& pad) {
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

bool Usable(const PadState& pad) { return pad.connected && pad.standard; }

const char* CarOf(int player) { return player == 1 ? "red car (player 1)" : "yellow car (player 2)"; }

}  // namespace

WebPads::WebPads(void (*announce)(const std::string& line)) : announce_(announce) {}

void WebPads::Update(PadMode mode, const PadBindings& bindings, PitTime now, PadKeySink& sink) {
  const int count = js_pads_count();
  if (count == 0) return;
  // Pads that went: their keys go, their players are free.
  for (Slot& slot : slots_) {
    if (slot.index < 0) continue;
    PadState pad;
    if (slot.index < count && ReadPad(static_cast<int>(slot.index), pad) && Usable(pad)) {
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
    PadState pad;
    if (!ReadPad(i, pad) || !Usable(pad)) continue;
    auto* free =
        std::find_if(std::begin(slots_), std::end(slots_), [](const Slot& s) { return s.index < 0; });
    if (free == std::end(slots_)) break;  // both players have a pad: this one waits
    free->index = i;
    free->name = pad.id;
    Announce(*free, "drives the");
  }
  for (Slot& slot : slots_) {
    PadReading reading;
    PadState pad;
    if (slot.index >= 0 && ReadPad(static_cast<int>(slot.index), pad)) {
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
