#include "net/online_race.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/settings.h"
#include "core/status_line.h"
#include "dev/keyboard.h"
#include "dev/speaker.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "net/connection.h"
#include "net/input_bits.h"
#include "net/online_replay.h"
#include "net/race_game.h"
#include "net/rollback.h"
#include "platform/faces/host.h"
#include "platform/faces/timer.h"
#include "platform/pc/hardware.h"
#include "race/autopilot.h"
#include "race/car.h"
#include "race/car_input.h"
#include "race/drivers.h"
#include "race/race_loop.h"
#include "race/race_phases.h"
#include "race/race_results.h"
#include "race/results_file.h"

namespace zelk::net {
namespace {

// The machines keep in step: the one ahead by more than SLOW_ADVANTAGE
// frames (each side's view of it, averaged) lets an eighth of a frame
// more pass before its next, so neither runs on guesses more than the
// other. A machine this far ahead holds a whole frame back, at most once
// in HOLD_SPACING frames.
constexpr double SLOW_ADVANTAGE = 0.25;
constexpr platform::PitTime SLOW_STEP = platform::RETRACE_NUM / platform::RETRACE_DEN / 8;
constexpr double HOLD_ADVANTAGE = 4.0;
constexpr int HOLD_SPACING = 4;
constexpr int LINGER_FRAMES = 70;

enum class Outcome { Finished, Lost, Desynced, GivenUpWhileHeld };

// What ends the race on this machine, and how it went.
struct RaceRun {
  Outcome outcome = Outcome::Finished;
  uint32_t frames = 0;
};

uint8_t LocalInput(RaceGame& game, Connection& link, RollbackSession& session, uint32_t race, bool& gaveUp) {
  const int car = session.LocalCar();
  // Each player drives with the player-1 keys (and pad) of their own machine.
  const race::CarInput in = race::DriverOf(game.Race(), car) == race::Driver::Autopilot
                                ? race::DecideInput(game.Race(), car)
                                : race::ReadCarKeys(core::gameSettings.keys[1]);
  const bool esc = dev::KeyDown[dev::KEY_ESC] == 1;
  if (esc && !gaveUp) {
    gaveUp = true;
    // The give-up rides on the next of our inputs: the one for the input
    // delay's frame ahead, or the frame after it when a frame held back
    // has taken that one already.
    link.SendGiveUp(race, session.LocalInputs());
  }
  return InputBits(in, gaveUp);
}

// The race is over here, but the far side may still lack some of our last
// inputs (their packets lost): they go out again until it has them all, or
// for a second at most, while the last frame stays on the screen.
void Linger(Connection& link, RaceGame& game, RollbackSession& session, uint32_t race) {
  for (int frame = 0; frame < LINGER_FRAMES && session.PeerWant() <= session.EndFrame(); ++frame) {
    if (link.RaceLinkLost()) return;
    link.SendRaceTraffic(session, race, 0.0);
    game.HoldFrame();
  }
}

RaceRun RunFrames(Connection& link, RaceGame& game, RollbackSession& session, uint32_t race) {
  RaceRun run;
  bool gaveUp = false;
  int sinceHold = 0;
  const race::RacingFlag racing;
  link.RaceUnderway();
  for (;;) {
    if (link.RaceLinkLost()) {
      run.outcome = Outcome::Lost;
      break;
    }
    if (session.Desynced()) {
      run.outcome = Outcome::Desynced;
      break;
    }
    session.DisplayFrame();
    if (session.CanAdvance()) {
      session.AddLocalInput(LocalInput(game, link, session, race, gaveUp));
    } else if (!gaveUp && dev::KeyDown[dev::KEY_ESC] == 1) {
      // Held for the far side's inputs: Esc still leaves the race (the far
      // side hears it gave up, if it is there to hear). Once the give-up is
      // in our inputs, the race ends on both machines at its frame: the
      // key still held while that frame waits for the far side's inputs
      // must not leave this machine's race on its own, without results.
      link.SendGiveUp(race, session.LocalInputs());
      run.outcome = Outcome::GivenUpWhileHeld;
      break;
    }
    const double oneWay = link.RoundTripMs() / 2.0 * platform::RETRACES_PER_MS;
    const double ours = session.FrameAdvantage(oneWay);
    const double ahead = (ours - link.PeerAhead()) / 2.0;
    if (ahead > SLOW_ADVANTAGE) platform::TheHost().FallBehind(SLOW_STEP);
    const bool hold = ahead >= HOLD_ADVANTAGE && sinceHold >= HOLD_SPACING;
    sinceHold = hold ? 0 : sinceHold + 1;
    const uint64_t presented = session.Stats().framesRun;
    const RollbackSession::Step step = session.Advance(!hold);
    link.SendRaceTraffic(session, race, ours);
    if (session.Stats().framesRun != presented) {
      gfx::WaitRetrace();
      game.FinishPresentedFrame();
    } else if (step != RollbackSession::Step::Ended) {
      // A frame held back shows the cars where they are.
      game.HoldFrame();
    }
    if (step == RollbackSession::Step::Ended) {
      Linger(link, game, session, race);
      break;
    }
  }
  run.frames = session.Frame();
  return run;
}

void LogFigures(const Connection& link, const RollbackSession& session, platform::PitTime since,
                const platform::NetStats& before) {
  const RollbackStats& s = session.Stats();
  const double seconds = static_cast<double>(platform::TheTimer().Now() - since) / platform::PIT_CLOCK_HZ;
  platform::NetStats sent = link.LinkStats();
  sent.bytesSent -= before.bytesSent;
  sent.bytesReceived -= before.bytesReceived;
  sent.packetsSent -= before.packetsSent;
  sent.packetsReceived -= before.packetsReceived;
  const double perSecond = seconds > 0 ? 1.0 / seconds : 0.0;
  const double wire = static_cast<double>(platform::IP_UDP_HEADER_BYTES);
  char line[640];
  std::snprintf(
      line, sizeof line,
      "online race: %u frames in %.1f s, %llu rollbacks (%.1f a second), longest %u frames, "
      "%llu frames run again, %llu frames held (longest freeze %u), input delay %u; sent %.0f bytes/s "
      "in %.1f packets/s, received %.0f bytes/s in %.1f packets/s; %llu malformed packets; with IP and "
      "UDP headers %.0f bytes/s sent, %.0f received",
      session.Frame(), seconds, static_cast<unsigned long long>(s.rollbacks), s.rollbacks * perSecond,
      s.longestRollback, static_cast<unsigned long long>(s.framesRerun),
      static_cast<unsigned long long>(s.waits), s.longestFreeze, session.InputDelay(),
      sent.bytesSent * perSecond, sent.packetsSent * perSecond, sent.bytesReceived * perSecond,
      sent.packetsReceived * perSecond, static_cast<unsigned long long>(link.MalformedPackets()),
      (sent.bytesSent + wire * sent.packetsSent) * perSecond,
      (sent.bytesReceived + wire * sent.packetsReceived) * perSecond);
  platform::NetLog(line);
}

// A time goes into the table of the race's laps, which on the joining
// machine need not be the player's own; the player's table is the one
// bound again afterwards.
class RaceTable {
 public:
  explicit RaceTable(int laps) {
    hiscore::BindHiscoreFile(hiscore::HiscoreFileNameFor(laps));
    hiscore::EnsureHiscoreFile();
  }
  ~RaceTable() { hiscore::BindHiscoreFile(hiscore::HiscoreFileNameFor(core::PlayerSettings().laps)); }
  RaceTable(const RaceTable&) = delete;
  RaceTable& operator=(const RaceTable&) = delete;
};

// The race ended with the far player's give-up and without ours (both on
// the same frame: each gave up, nobody is told of the other).
bool OtherPlayerGaveUp(const race::RaceState& race, const RollbackSession& session) {
  if (race.raceOver) return false;
  const std::vector<FrameInputs> inputs = session.ConfirmedInputs();
  if (inputs.empty()) return false;
  const int local = session.LocalCar() - 1;
  return GivesUp(inputs.back().car[1 - local]) && !GivesUp(inputs.back().car[local]);
}

// Back to the title picture without results: the race did not finish.
void BackToTitle(Connection& link, const std::string& statusLine, const std::string& terminal) {
  dev::SpeakerOff();
  core::LoadPicture("ZELKburn.bin", gfx::BackgroundBuffer);
  core::ShowPicture(gfx::BackgroundBuffer);
  dev::ClearKeys();
  link.Report(statusLine, terminal);
}

}  // namespace

void RunOnlineRace(Connection& link) {
  const RaceStart start = link.TakeRaceStart();
  // The race runs on the host's choices with two players; the player's own
  // settings come back after it and are what the settings file keeps.
  const core::BorrowedRaceSettings borrowed(start.settings.track, start.settings.laps, start.settings.lakris,
                                            2);
  const RaceTable table(start.settings.laps);
  const int local = link.LocalCar();

  RaceGame game;
  RollbackSession session(game, local, start.settings.inputDelay);
  const RaceOnTheLink onTheLink(link, start.race, session);
  platform::NetLog("race " + std::to_string(start.race) + " starts: track " +
                   std::to_string(start.settings.track) + ", " + std::to_string(start.settings.laps) +
                   " laps, round trip " + std::to_string(link.RoundTripMs()) + " ms, input delay " +
                   std::to_string(start.settings.inputDelay));
  // The host's word takes half a round trip to arrive: the host waits as
  // long, so both start the light together.
  if (local == 1) {
    const uint16_t ticks = static_cast<uint16_t>(link.RoundTripMs() / 2 / 10);
    if (ticks > 0) dev::WaitTicks(ticks);
  }
  race::ForgetAutopilotPlan();
  // The far car is driven from the other machine: the race knows it from
  // its set-up, for its drivers and its results.
  race::PrepareRace(game.Race(), {.remoteCar = static_cast<int16_t>(3 - local)});
  race::CountDown();
  game.Begin();
  OnlineReplay kept;
  kept.RaceStarts(game.Race());
  const platform::PitTime since = platform::TheTimer().Now();
  const platform::NetStats before = link.LinkStats();
  const RaceRun run = RunFrames(link, game, session, start.race);
  const bool otherGaveUp = run.outcome == Outcome::Finished && OtherPlayerGaveUp(game.Race(), session);
  if (otherGaveUp) link.PeerGaveUp(session.EndFrame());
  LogFigures(link, session, since, before);
  dev::SpeakerOff();
  link.EndRace();

  switch (run.outcome) {
    case Outcome::Lost:
      BackToTitle(link, "CONNECTION LOST",
                  "the race ends at frame " + std::to_string(run.frames) + ": connection lost");
      break;
    case Outcome::GivenUpWhileHeld:
      BackToTitle(link, "RACE GIVEN UP",
                  "the race was given up at frame " + std::to_string(run.frames) +
                      " while it waited for the other machine");
      break;
    case Outcome::Desynced: {
      // Both cars' inputs of every confirmed frame, for a look at where the
      // two machines parted.
      const auto frames = static_cast<uint32_t>(session.ConfirmedInputs().size());
      const std::string replay = kept.Write(game.Race(), session, frames, false);
      BackToTitle(link, "OUT OF STEP WITH THE OTHER MACHINE",
                  "the two machines' races differ at frame " + std::to_string(session.DesyncFrame()) +
                      "; both cars' inputs are in " +
                      (replay.empty() ? std::string("(no replay written)") : replay));
      break;
    }
    case Outcome::Finished:
      platform::NetLog("race " + std::to_string(start.race) + " over at frame " +
                       std::to_string(session.EndFrame()) + ", state " + game.ChecksumText());
      {
        const std::string replay = kept.Write(game.Race(), session, session.EndFrame() + 1, true);
        if (!replay.empty()) platform::NetLog("the race is kept in " + replay);
      }
      // Given up unless every car had finished and stopped.
      race::WriteRaceResult(game.Race(), !game.Race().raceOver);
      race::ShowRaceResults(game.Race());
      race::ReportResultsFileFailure();
      if (otherGaveUp) link.Report("THE OTHER PLAYER GAVE UP", "");
      break;
  }
  link.BackOnTitle();
}

}  // namespace zelk::net
