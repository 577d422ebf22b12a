/*
 * Collects a race into replay_ while it runs and saves it when it ends. RaceStarts takes the
 * settings, seed and clock, FrameDone appends controls and checksums, and RaceEnds adds the
 * outcome and writes the file. recording_ gates the last two, while path_ stays empty until a file
 * exists. NameEntered needs that path and the kept replay_ to write the file again with the name.
 */
#include "replay/replay_recorder.h"

#include <filesystem>

#include "core/pictures.h"
#include "core/random.h"
#include "core/settings.h"
#include "gfx/buffers.h"
#include "platform/faces/timer.h"
#include "race/drivers.h"
#include "race/race_clock.h"
#include "race/race_state.h"
#include "replay/replay_player.h"
#include "replay/replay_store.h"

namespace zelk::replay {
namespace {

// What the replay calls a driver the player does not name.
std::string DriverName(race::Driver driver) {
  if (driver == race::Driver::Autopilot) return "AUTOPILOT";
  if (race::IsRival(driver)) return race::RivalName(driver);
  return "";
}

}  // namespace

void ReplayRecorder::RaceStarts(race::RaceState& race) {
  // A demo and a replay being watched are not races of the player's.
  recording_ = !race.whoDrives.demo && !Watching();
  if (!recording_) return;
  const core::GameSettings& s = core::gameSettings;
  replay_ = Replay{};
  path_.clear();
  replay_.gameVersion = ZELK_VERSION;
  replay_.trackNumber = s.trackNumber;
  replay_.trackFile = s.trackFileName;
  // The track file as it was read; no skid mark is in it before "GO!".
  replay_.trackSize = gfx::TRACK_FILE_SIZE;
  replay_.trackCrc = core::LoadedTrackCrc();
  replay_.players = s.players;
  replay_.laps = s.laps;
  replay_.lakrisOn = s.lakrisOn;
  // CarTwoRaces() also looks at the rival, so one left set in the settings must not enter a
  // two-player replay.
  replay_.rival = s.players == 1 ? s.rival : core::RivalLevel::Off;
  replay_.seed = core::RandomState();
  replay_.clock = race.clockStart;
  for (int k = 1; k <= 2; ++k) replay_.cars[k].name = DriverName(race::DriverOf(race, k));
}

void ReplayRecorder::FrameDone(race::RaceState& race, uint32_t frame, const race::CarInput inputs[3]) {
  if (!recording_) return;
  // Giving up leaves path_ empty, so RaceEnds writes nothing and NameEntered does nothing.
  if (replay_.controls[1].size() >= race::MAX_RACE_FRAMES) {
    // A race of over half an hour: it is not kept.
    recording_ = false;
    return;
  }
  replay_.controls[1].push_back(inputs[1]);
  if (replay_.CarTwoRaces()) replay_.controls[2].push_back(inputs[2]);
  // frame counts from 0: after frame 69, 70 frames are done and the first checksum is taken.
  if ((frame + 1) % CHECK_EVERY == 0)
    replay_.checks.push_back({frame + 1, race::HashRace(race::CaptureRace(race))});
}

void ReplayRecorder::RaceEnds(const race::RaceState& race, uint32_t frames) {
  if (!recording_) return;
  recording_ = false;
  if (frames == 0 || replay_.Frames() != frames) return;
  // The last frame needs one checksum, not two: 140 frames already end on one, 150 get 70, 140 and
  // 150.
  if (replay_.checks.empty() || replay_.checks.back().frame != frames) {
    replay_.checks.push_back({frames, race::HashRace(race::CaptureRace(race))});
  }
  replay_.winner = race.winner;
  for (int k = 1; k <= 2; ++k) {
    replay_.cars[k].finished = race.cars[k].finished;
    replay_.cars[k].finishTime = race.cars[k].finished ? race.cars[k].finishTime : 0;
  }
  path_ = SaveNewReplay(replay_, platform::TheTimer().LocalTime());
}

void ReplayRecorder::NameEntered(int car, const std::string& name, uint32_t ticks) {
  if (path_.empty() || car < 1 || car > 2) return;
  replay_.cars[car].name = name;
  RewriteReplay(path_, replay_);
  // The index holds the bare file name, which ReplayOfEntry joins to the replay folder.
  AddToIndex({replay_.laps, ticks, name, std::filesystem::path(path_).filename().string()});
}

void ReplayRecorder::RaceKeptAs(const std::string& path, const Replay& replay) {
  recording_ = false;
  path_ = path;
  replay_ = replay;
}

ReplayRecorder& Recorder() {
  static ReplayRecorder recorder;
  return recorder;
}

}  // namespace zelk::replay
