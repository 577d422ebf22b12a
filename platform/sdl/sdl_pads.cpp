#include "platform/sdl/sdl_pads.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zelk::platform {
namespace {

struct ButtonOf {
  SDL_GameControllerButton sdl;
  PadButton pad;
};

constexpr ButtonOf BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

// The bit of PadReading::buttons for an SDL button, 0 for one the game has no use for.
uint16_t BitOf(int sdlButton) {
  for (const ButtonOf& b : BUTTONS) {
    if (b.sdl == sdlButton) return static_cast<uint16_t>(1u << static_cast<int>(b.pad));
  }
  return 0;
}

const char* CarOf(int player) { return player == 1 ? "red car (player 1)" : "yellow car (player 2)"; }

}  // namespace

bool SdlPads::Open(const std::string& mappingFile) {
  if (open_) return true;
  // SDL's view of a pad stays true while the window is in the background,
  // so nothing seems held when the player comes back; the machine decides
  // what reaches the game meanwhile.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL itself reads $SDL_GAMECONTROLLERCONFIG here.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  open_ = true;
  mappingFile_ = mappingFile;
  // The player's own mappings, before the pads plugged in are looked at.
  std::error_code ec;
  if (!mappingFile.empty() && std::filesystem::exists(mappingFile, ec)) {
    const int added = SDL_GameControllerAddMappingsFromFile(mappingFile.c_str());
    if (added < 0) {
      std::fprintf(stderr, "zelk: cannot read the gamepad mappings in %s: %s\n", mappingFile.c_str(),
                   SDL_GetError());
    } else if (added == 0) {
      // SDL takes only the lines of its own system.
      std::fprintf(stderr,
                   "zelk: %s holds no gamepad mapping for Linux (each line ends in platform:Linux,)\n",
                   mappingFile.c_str());
    }
  }
  return true;
}

void SdlPads::Close() {
  if (!open_) return;
  for (Slot& slot : slots_) {
    if (slot.controller) SDL_GameControllerClose(slot.controller);
    slot.controller = nullptr;
    slot.id = -1;
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  open_ = false;
}

void SdlPads::Handle(const SDL_Event& e) {
  if (!open_) return;
  switch (e.type) {
    case SDL_JOYDEVICEADDED:
      if (!SDL_IsGameController(e.jdevice.which)) ReportUnknown(e.jdevice.which);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      Attach(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      Detach(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (Slot* slot = SlotOf(e.cbutton.which)) slot->tapped |= BitOf(e.cbutton.button);
      break;
    default:
      break;
  }
}

void SdlPads::Pump() {
  if (!open_) return;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1) == 1) Handle(e);
}

bool SdlPads::Known(SDL_JoystickID id) const {
  for (const Slot& slot : slots_) {
    if (slot.controller && slot.id == id) return true;
  }
  return false;
}

SdlPads::Slot* SdlPads::SlotOf(SDL_JoystickID id) {
  for (Slot& slot : slots_) {
    if (slot.controller && slot.id == id) return &slot;
  }
  return nullptr;
}

void SdlPads::Attach(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || Known(id)) return;
  for (Slot& slot : slots_) {
    if (slot.controller) continue;
    slot.controller = SDL_GameControllerOpen(deviceIndex);
    if (!slot.controller) return;
    slot.id = id;
    slot.tapped = 0;
    Announce(slot, "drives the");
    return;
  }
  // Both players have a pad: this one waits for a free place.
}

// A joystick SDL has no mapping for cannot say which of its buttons is A or
// where its stick is: it is named, with the file a mapping for it goes in.
// A mapping's GUID leaves out the two bytes SDL keeps for its CRC.
void SdlPads::ReportUnknown(int deviceIndex) {
  SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(deviceIndex);
  guid.data[2] = 0;
  guid.data[3] = 0;
  char text[33] = {};
  SDL_JoystickGetGUIDString(guid, text, sizeof text);
  const char* name = SDL_JoystickNameForIndex(deviceIndex);
  const std::string where = mappingFile_.empty() ? "gamecontrollerdb.txt" : mappingFile_;
  std::string line = std::string("zelk: the joystick \"") + (name ? name : "?") +
                     "\" is not a gamepad SDL knows: add a line for it to " + where + " (GUID " + text +
                     ", SDL's gamecontrollerdb.txt format; man zelk tells how)";
  if (announce_) std::fprintf(stderr, "%s\n", line.c_str());
  unknown_.push_back(std::move(line));
}

void SdlPads::Detach(SDL_JoystickID id) {
  Slot* slot = SlotOf(id);
  if (!slot) return;
  Announce(*slot, "no longer drives the");
  SDL_GameControllerClose(slot->controller);
  slot->controller = nullptr;
  slot->id = -1;
  slot->tapped = 0;
  slot->dropped = true;
  FillFreeSlots();
}

// A pad that found both players taken gets the place a pad left.
void SdlPads::FillFreeSlots() {
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) Attach(i);
}

PadReading SdlPads::Read(const Slot& slot) const {
  PadReading r;
  if (!slot.controller) return r;
  for (const ButtonOf& b : BUTTONS) {
    if (SDL_GameControllerGetButton(slot.controller, b.sdl) != 0) r.Press(b.pad);
  }
  r.buttons |= slot.tapped;
  r.stickX = SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_LEFTX);
  r.leftTrigger = SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  r.rightTrigger = SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  return r;
}

void SdlPads::Update(PadMode mode, const PadBindings& bindings, PitTime now, PadKeySink& sink) {
  if (!open_) return;
  for (Slot& slot : slots_) {
    if (slot.dropped) slot.keys.ReleaseAll(sink);
    slot.dropped = false;
    slot.keys.Update(Read(slot), mode, bindings, now, sink);
    slot.tapped = 0;
  }
}

SDL_JoystickID SdlPads::PadOf(int player) const {
  if (player < 1 || player > 2) return -1;
  const Slot& slot = slots_[player - 1];
  return slot.controller ? slot.id : -1;
}

void SdlPads::Announce(const Slot& slot, const std::string& what) const {
  if (!announce_) return;
  const char* name = slot.controller ? SDL_GameControllerName(slot.controller) : nullptr;
  std::fprintf(stderr, "zelk: gamepad \"%s\" %s %s\n", name ? name : "?", what.c_str(),
               CarOf(slot.keys.Player()));
}

}  // namespace zelk::platform
