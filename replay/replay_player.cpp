#include "replay/replay_player.h"

#include "core/pictures.h"
#include "core/random.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "race/race_clock.h"
#include "race/race_phases.h"
#include "race/race_results.h"
#include "race/race_session.h"
#include "race/race_state.h"
#include "race/results_file.h"
#include "text/caption.h"

namespace zelk::replay {
namespace {

bool watching = false;

// The replay's controls in place of the drivers', its clock and its random
// generator from "GO!", its checksums compared when their frames are done.
class Playback : public race::RaceSession {
 public:
  explicit Playback(const Replay& replay) : replay_(replay) {}

  void RaceStarts(race::RaceState& race) override {
    race.clockStart = replay_.clock;
    core::Randomize(replay_.seed);
    next_ = 0;
  }
  void FrameInputs(const race::RaceState& race, uint32_t frame, race::CarInput inputs[3]) override {
    (void)race;
    if (frame >= replay_.Frames()) return;
    inputs[1] = replay_.controls[1][frame];
    inputs[2] = replay_.CarTwoRaces() ? replay_.controls[2][frame] : race::CarInput{};
  }
  void FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) override {
    (void)inputs;
    const uint32_t done = frame + 1;
    shown = done;
    while (next_ < replay_.checks.size() && replay_.checks[next_].frame < done) ++next_;
    if (next_ < replay_.checks.size() && replay_.checks[next_].frame == done) {
      if (race::HashRace(race::CaptureRace(race)) != replay_.checks[next_].hash) {
        end = WatchEnd::NoLongerMatches;
        stop_ = true;
        return;
      }
    }
    if (done >= replay_.Frames()) stop_ = true;
    if (dev::TakeKeyPress()) {
      end = WatchEnd::KeyPressed;
      stop_ = true;
    }
  }
  bool StopsRace() override { return stop_; }

  WatchEnd end = WatchEnd::Played;
  uint32_t shown = 0;

 private:
  const Replay& replay_;
  size_t next_ = 0;
  bool stop_ = false;
};

bool keyEnded = false;

// A statistics screen of a watched replay: a key, or a while.
void WaitForKeyOrAWhile() {
  if (keyEnded) return;
  for (int f = 0; f < STATISTICS_FRAMES; ++f) {
    if (dev::TakeKeyPress()) {
      keyEnded = true;
      return;
    }
    gfx::WaitRetrace();
  }
}

struct WatchingFlag {
  WatchingFlag() { watching = true; }
  ~WatchingFlag() { watching = false; }
  WatchingFlag(const WatchingFlag&) = delete;
  WatchingFlag& operator=(const WatchingFlag&) = delete;
};

}  // namespace

bool Watching() { return watching; }

void UseReplaySettings(const Replay& rp) {
  core::GameSettings& s = core::gameSettings;
  s.players = static_cast<int16_t>(rp.players);
  s.laps = static_cast<int16_t>(rp.laps);
  s.lakrisOn = rp.lakrisOn;
  s.rival = rp.rival;
  s.trackNumber = static_cast<int16_t>(rp.trackNumber);
  s.trackFileName = rp.trackFile;
}

Watched WatchReplay(const Replay& replay) {
  // Everything a watched race changes that the game keeps beyond it.
  const core::GameSettings settings = core::gameSettings;
  const uint32_t random = core::RandomState();
  Playback playback(replay);
  Watched watched;
  {
    const WatchingFlag flag;
    const text::CaptionScope caption({"REPLAY - PRESS ANY KEY"});
    UseReplaySettings(replay);
    race::AddRaceSession(&playback);
    race::RaceState race;
    try {
      race::PrepareRace(race);
      race::CountDown();
      race::RunFrameLoop(race);
    } catch (...) {
      race::RemoveRaceSession(&playback);
      core::gameSettings = settings;
      throw;
    }
    race::RemoveRaceSession(&playback);
    dev::SpeakerOff();
    watched.end = playback.end;
    watched.frame = playback.shown;
    // Frames after the race's end would be frames nobody checks: such a
    // replay was not made by a race.
    if (watched.end == WatchEnd::Played && watched.frame < replay.Frames())
      watched.end = WatchEnd::EndedEarly;
    // The sound keys of the race are the viewer's; the rest goes back.
    const bool sound = core::gameSettings.soundOn;
    if (watched.end == WatchEnd::Played) {
      // A replay played to its end gives the race's results line, as the
      // race did (with --results): two builds' lines of one file compare.
      race::WriteRaceResult(race, !race.raceOver);
      keyEnded = false;
      race::ShowRaceStatistics(race, &WaitForKeyOrAWhile);
      race::ReportResultsFileFailure();
      gfx::RestoreScreen();
    } else {
      core::LoadPicture("ZELKburn.bin", gfx::BackgroundBuffer);
      core::ShowPicture(gfx::BackgroundBuffer);
    }
    core::gameSettings = settings;
    core::gameSettings.soundOn = sound;
  }
  core::Randomize(random);
  dev::ClearKeys();
  return watched;
}

std::string MismatchLine(const std::string& path, const Watched& watched) {
  if (watched.end == WatchEnd::EndedEarly) {
    return path + " is damaged (its race ended at frame " + std::to_string(watched.frame) +
           ", before the replay's last)";
  }
  return path + " stopped matching the race at frame " + std::to_string(watched.frame) +
         " (it was made by another build of the game)";
}

}  // namespace zelk::replay
