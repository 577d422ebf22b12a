#include "net/online_replay.h"

#include <algorithm>

#include "core/pictures.h"
#include "core/random.h"
#include "core/settings.h"
#include "gfx/buffers.h"
#include "net/input_bits.h"
#include "platform/faces/timer.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/race_clock.h"
#include "race/race_state.h"
#include "replay/replay_recorder.h"
#include "replay/replay_store.h"

namespace zelk::net {

void OnlineReplay::RaceStarts(const race::RaceState& race) {
  const core::GameSettings& s = core::gameSettings;
  replay_ = replay::Replay{};
  replay_.gameVersion = ZELK_VERSION;
  replay_.trackNumber = s.trackNumber;
  replay_.trackFile = s.trackFileName;
  // The track file as it was read: no skid mark is in it before "GO!".
  replay_.trackSize = gfx::TRACK_FILE_SIZE;
  replay_.trackCrc = core::LoadedTrackCrc();
  replay_.players = 2;
  replay_.laps = s.laps;
  replay_.lakrisOn = s.lakrisOn;
  replay_.rival = core::RivalLevel::Off;
  replay_.seed = core::RandomState();
  replay_.clock = race.clockStart;
  // Until this race is written, a name entered links no replay: the last
  // local race's file is not this race's.
  replay::Recorder().RaceKeptAs("", replay_);
}

std::string OnlineReplay::Write(const race::RaceState& race, const RollbackSession& session, uint32_t frames,
                                bool stateAtEnd) {
  const std::vector<FrameInputs> inputs = session.ConfirmedInputs();
  if (!stateAtEnd) {
    // The race stands elsewhere: the replay ends at the last state this
    // machine checked, the one where the machines parted when there is one,
    // so that it plays to there and shows this machine's race.
    uint32_t last = 0;
    const uint32_t parted = session.DesyncFrame();
    for (const auto& [frame, hash] : session.ConfirmedChecksums()) {
      (void)hash;
      if (frame <= frames && (parted == 0 || frame <= parted)) last = std::max(last, frame);
    }
    frames = last;
  }
  if (frames == 0 || inputs.size() < frames) return "";
  for (uint32_t f = 0; f < frames; ++f) {
    replay_.controls[1].push_back(CarInputOf(inputs[f].car[0]));
    replay_.controls[2].push_back(CarInputOf(inputs[f].car[1]));
  }
  // The checksums the two machines compared, at the replay's spacing, and
  // the state the race ended in.
  for (const auto& [frame, hash] : session.ConfirmedChecksums()) {
    if ((frame % replay::CHECK_EVERY == 0 || (!stateAtEnd && frame == frames)) && frame <= frames &&
        (replay_.checks.empty() || replay_.checks.back().frame < frame)) {
      replay_.checks.push_back({frame, hash});
    }
  }
  if (stateAtEnd && (replay_.checks.empty() || replay_.checks.back().frame != frames)) {
    replay_.checks.push_back({frames, race::HashRace(race::CaptureRace(race))});
  }
  replay_.winner = race.winner;
  for (int k = 1; k <= 2; ++k) {
    replay_.cars[k].finished = race.cars[k].finished;
    replay_.cars[k].finishTime = race.cars[k].finished ? race.cars[k].finishTime : 0;
  }
  const std::string path = replay::SaveNewReplay(replay_, platform::TheTimer().LocalTime());
  // A name entered for the table goes into the file and links the entry to
  // it, as after a local race.
  replay::Recorder().RaceKeptAs(path, replay_);
  return path;
}

}  // namespace zelk::net
