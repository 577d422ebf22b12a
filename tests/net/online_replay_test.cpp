// The replay an online race keeps when the two machines go out of step: it
// opens, and plays to where they parted, as this machine's race.
#include "net/online_replay.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pictures.h"
#include "core/settings.h"
#include "dev/keyboard.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "gfx/car_textures.h"
#include "gfx/screen.h"
#include "headless_fixture.h"
#include "net/input_bits.h"
#include "net/race_game.h"
#include "net/rollback.h"
#include "race/race_phases.h"
#include "replay/replay_store.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

class OutOfStepReplayTest : public HeadlessTest {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    HeadlessTest::SetUp();
    dev::InstallTimer(dev::TICK_RATE_HZ);
    gfx::AllocateBuffers();
    gfx::InitGraphics();
    core::LoadPicture("gfx.bin", gfx::SheetBuffer);
    core::gameSettings = core::GameSettings{};
    core::gameSettings.players = 2;
  }
  void TearDown() override {
    gfx::ReleaseCarTextures();
    gfx::ReleaseBuffers();
    dev::RemoveTimer();
    HeadlessTest::TearDown();
  }
  TempDir dir_;
};

// Both cars at full throttle, steering now and then.
uint8_t InputOf(uint32_t frame, int car) {
  const race::CarInput in{frame % 50 < 10, (frame + 25 * static_cast<uint32_t>(car)) % 70 < 8, true, false,
                          false};
  return net::InputBits(in, false);
}

TEST_F(OutOfStepReplayTest, TheKeptReplayPlaysToWhereTheMachinesParted) {
  // The far machine's checksums differ from a frame on, one that is a
  // multiple of the replay's spacing and one that is not.
  for (const uint32_t parted : {2 * replay::CHECK_EVERY, 3 * net::CHECKSUM_INTERVAL}) {
    SCOPED_TRACE(parted);
    net::RaceGame game;
    race::PrepareRace(game.Race());
    game.Begin();
    net::RollbackSession session(game, 1, 1);
    net::OnlineReplay kept;
    kept.RaceStarts(game.Race());
    for (uint32_t f = 0; f < 1000 && !session.Desynced(); ++f) {
      if (session.CanAdvance()) session.AddLocalInput(InputOf(f, 1));
      session.AddRemoteInput(f + 1, InputOf(f, 2));
      if (session.Advance() == net::RollbackSession::Step::Advanced) game.FinishPresentedFrame();
      while (auto c = session.TakeChecksumToSend())
        session.RemoteChecksum(c->first, c->first >= parted ? c->second ^ 1 : c->second);
    }
    ASSERT_TRUE(session.Desynced());
    ASSERT_EQ(session.DesyncFrame(), parted);
    ASSERT_GT(session.ConfirmedInputs().size(), parted);
    const std::string path =
        kept.Write(game.Race(), session, static_cast<uint32_t>(session.ConfirmedInputs().size()), false);
    ASSERT_FALSE(path.empty());

    const replay::Loaded loaded = replay::LoadReplay(path);
    ASSERT_TRUE(loaded.ok) << loaded.problem;
    EXPECT_EQ(loaded.replay.Frames(), parted);
    EXPECT_EQ(loaded.replay.checks.back().frame, parted);
    // The game plays it to its end: every checksum this machine made matches.
    std::string output;
    EXPECT_EQ(RunHeadless("--replay " + path, dir_.Path(), &output), 0) << output;
    EXPECT_EQ(output, "");
    fs::remove(path);
  }
}

}  // namespace
}  // namespace zelk::testing
