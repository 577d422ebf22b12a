#include "race/demo_race.h"

#include <vector>

#include "core/pictures.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "gfx/buffers.h"
#include "platform/faces/timer.h"
#include "race/drivers.h"
#include "race/pad_bindings.h"
#include "race/race_phases.h"
#include "race/race_sessions.h"
#include "text/caption.h"

namespace zelk::race {

namespace {

// Thrown from the waits when a key comes: it leaves the race wherever it is.
struct DemoEnds {};

void EndOnKey() {
  if (dev::TakeKeyPress()) throw DemoEnds{};
}

bool AnyKeyHeld() {
  for (uint8_t key : dev::KeyDown) {
    if (key == 1) return true;
  }
  return false;
}

// The player's settings, the watch, the pads and the race's sessions go
// back however the demo ends (a key, its own finish, or the program's exit).
// No session follows a demo: nothing records it, no ghost or network joins
// it.
class DemoScope {
 public:
  explicit DemoScope(int track)
      : saved_(core::gameSettings),
        sessions_(RaceSessions()),
        borrowed_(track, 3, true, core::gameSettings.players) {
    for (RaceSession* session : sessions_) RemoveRaceSession(session);
    dev::keyWatch = &EndOnKey;
  }
  ~DemoScope() {
    ReleaseDrivers();
    dev::keyWatch = nullptr;
    core::gameSettings = saved_;
    for (RaceSession* session : sessions_) AddRaceSession(session);
  }
  DemoScope(const DemoScope&) = delete;
  DemoScope& operator=(const DemoScope&) = delete;

 private:
  core::GameSettings saved_;
  std::vector<RaceSession*> sessions_;
  // The demo's track, three laps and skid marks: never the player's, also
  // for a settings file written meanwhile (full screen toggled).
  core::BorrowedRaceSettings borrowed_;
  // What a player who walks up to the window is watching, and how to end it.
  text::CaptionScope caption_{{"DEMO - PRESS ANY KEY"}};
  // Any control of a pad ends it as a key does.
  DemoPads pads_;
};

}  // namespace

void RunDemoRace(int track) {
  {
    const DemoScope scope(track);
    RaceState race;
    try {
      PrepareRace(race, {.demo = true});
      CountDown();
      RunFrameLoop(race);
    } catch (const DemoEnds&) {
    }
    dev::SpeakerOff();
  }
  core::LoadPicture("ZELKburn.bin", gfx::BackgroundBuffer);
  core::ShowPicture(gfx::BackgroundBuffer);
  // The key that ended the demo does nothing on the title screen.
  while (AnyKeyHeld()) platform::TheTimer().Idle("the key that ended the demo");
  dev::ClearKeys();
}

}  // namespace zelk::race
