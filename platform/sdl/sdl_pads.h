// Gamepads through SDL's game controller API, plugged in and out while the
// game runs. The first pad to arrive drives player 1's car, the next one
// player 2's; a pad pulled out lets go of its keys and frees its player for
// the next pad. Each pad's controls become keys as pad_keys.h describes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys/pad_keys.h"

namespace zelk::platform {

// The player's own pad mappings, in the settings folder.
constexpr const char* PAD_MAPPINGS = "gamecontrollerdb.txt";

class SdlPads {
 public:
  // announce: a line on the terminal when a pad takes or gives up a player.
  explicit SdlPads(bool announce = true) : announce_(announce) {}
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;
  ~SdlPads() { Close(); }

  // Starts SDL's game controllers (and joysticks), with the mappings of
  // `mappingFile` (SDL's gamecontrollerdb.txt format; none when it is not
  // there) beside SDL's own and $SDL_GAMECONTROLLERCONFIG's. False when there
  // are no pads to be had; the reason is in SDL_GetError(). Pads already
  // plugged in arrive as events at the next pump.
  bool Open(const std::string& mappingFile = "");
  // Closes the pads (without key releases: the machine is going away).
  void Close();
  bool IsOpen() const { return open_; }

  // A controller event taken from SDL's queue; the rest are ignored.
  void Handle(const SDL_Event& e);
  // Takes the joystick and controller events waiting in SDL's queue and
  // handles them, for a machine whose own pump does not.
  void Pump();
  // Presses and releases keys so that each pad holds what its controls
  // ask for in `mode` now.
  void Update(PadMode mode, const PadBindings& bindings, PitTime now, PadKeySink& sink);

  // Whether a joystick is plugged in: its state comes with each of SDL's
  // fetches of events.
  bool Plugged() const { return open_ && SDL_NumJoysticks() > 0; }
  // The joystick instance that drives player 1 or 2, or -1.
  SDL_JoystickID PadOf(int player) const;
  // The lines said of joysticks SDL has no mapping for (each names it and
  // the file to give it one in), newest last.
  const std::vector<std::string>& UnknownPads() const { return unknown_; }

 private:
  struct Slot {
    PadKeys keys;
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    uint16_t tapped = 0;   // buttons pressed since the last update, however briefly
    bool dropped = false;  // the pad was pulled out: its keys go at the next update
  };

  void Attach(int deviceIndex);
  void ReportUnknown(int deviceIndex);
  void Detach(SDL_JoystickID id);
  void FillFreeSlots();
  bool Known(SDL_JoystickID id) const;
  Slot* SlotOf(SDL_JoystickID id);
  PadReading Read(const Slot& slot) const;
  void Announce(const Slot& slot, const std::string& what) const;

  bool announce_;
  bool open_ = false;
  std::string mappingFile_;
  std::vector<std::string> unknown_;
  Slot slots_[2] = {Slot{PadKeys(1)}, Slot{PadKeys(2)}};
};

}  // namespace zelk::platform
