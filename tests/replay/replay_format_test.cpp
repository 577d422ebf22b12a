// The replay file: what goes in comes out, the controls kept as runs, and
// every kind of bad file refused with its reason before anything of it is
// used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/checksum/crc32.h"
#include "replay/replay_format.h"

namespace zelk::replay {
namespace {

// A race of `frames` frames: car 1 accelerates and turns now and then, car
// 2 (when it races) brakes in runs of its own.
Replay MakeReplay(int players, core::RivalLevel rival, uint32_t frames) {
  Replay rp;
  rp.gameVersion = "1.01";
  rp.trackNumber = 2;
  rp.trackFile = "bana2.lev";
  rp.trackSize = 64814;
  rp.trackCrc = 0x12345678;
  rp.players = players;
  rp.laps = 6;
  rp.lakrisOn = false;
  rp.rival = rival;
  rp.seed = 0xCAFEF00D;
  rp.clock = {123456789012ull, 4321, 11931};
  rp.winner = 1;
  rp.cars[1] = {true, 6123, "RED ACE"};
  rp.cars[2] = {false, 0, rival != core::RivalLevel::Off ? "ACE" : "\x8fSA"};
  for (uint32_t f = 0; f < frames; ++f) {
    race::CarInput one{.accelerate = true};
    one.right = f % 50 < 7;
    one.left = f % 97 == 3;
    rp.controls[1].push_back(one);
    if (rp.CarTwoRaces()) rp.controls[2].push_back(race::CarInput{.brake = f % 300 > 250, .reverse = f > 1000});
  }
  for (uint32_t f = CHECK_EVERY; f <= frames; f += CHECK_EVERY) rp.checks.push_back({f, f * 0x9E3779B97F4A7C15ull});
  if (rp.checks.empty() || rp.checks.back().frame != frames) rp.checks.push_back({frames, 77});
  return rp;
}

// The file's CRC made right again after a change inside it.
void Reseal(std::vector<uint8_t>& file) {
  const size_t body = file.size() - 4;
  const uint32_t crc = platform::Crc32(file.data(), body);
  for (int i = 0; i < 4; ++i) file[body + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

size_t SectionAt(const std::vector<uint8_t>& file, const char* tag) {
  for (size_t i = 10; i + 4 <= file.size(); ++i) {
    if (std::memcmp(file.data() + i, tag, 4) == 0) return i;
  }
  return 0;
}

TEST(ReplayFormatTest, WhatIsWrittenIsReadBack) {
  struct Case {
    int players;
    core::RivalLevel rival;
    uint32_t frames;
  };
  for (const Case& c : {Case{1, core::RivalLevel::Off, 2500}, Case{2, core::RivalLevel::Off, 7000},
                        Case{1, core::RivalLevel::Ace, 3000}, Case{1, core::RivalLevel::Off, 1},
                        Case{2, core::RivalLevel::Off, race::MAX_RACE_FRAMES}}) {
    const Replay rp = MakeReplay(c.players, c.rival, c.frames);
    const std::vector<uint8_t> file = EncodeReplay(rp);
    const Decoded d = DecodeReplay(file.data(), file.size());
    ASSERT_EQ(d.problem, ReplayProblem::None) << d.detail;
    EXPECT_EQ(d.replay, rp) << c.players << " players, " << c.frames << " frames";
    EXPECT_EQ(EncodeReplay(d.replay), file);
  }
  // Held controls make long runs: thousands of frames in a few kilobytes.
  const std::vector<uint8_t> nineLaps = EncodeReplay(MakeReplay(2, core::RivalLevel::Off, 9000));
  EXPECT_LT(nineLaps.size(), 8000u);
}

TEST(ReplayFormatTest, EveryKindOfBadFileIsRefusedWithItsReason) {
  const std::vector<uint8_t> good = EncodeReplay(MakeReplay(2, core::RivalLevel::Off, 500));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ReplayProblem problem;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, ReplayProblem::Short});
  cases.push_back({"half the magic", {good.begin(), good.begin() + 5}, ReplayProblem::Short});
  cases.push_back({"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, ReplayProblem::NotAReplay});
  for (size_t keep : {size_t{9}, size_t{14}, size_t{40}, good.size() / 2, good.size() - 1}) {
    cases.push_back({"cut short", {good.begin(), good.begin() + static_cast<long>(keep)}, ReplayProblem::Short});
  }
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  cases.push_back({"a changed byte", flipped, ReplayProblem::Damaged});
  std::vector<uint8_t> version = good;
  version[8] = 2;
  Reseal(version);
  cases.push_back({"another version", version, ReplayProblem::UnknownVersion});
  // Whole and sealed, but not what a replay may hold.
  std::vector<uint8_t> players = good;
  players[SectionAt(good, "RULE") + 8] = 3;
  Reseal(players);
  cases.push_back({"three players", players, ReplayProblem::Malformed});
  std::vector<uint8_t> frames = good;
  frames[SectionAt(good, "INPT") + 8] ^= 1;  // one frame more or less than the runs hold
  Reseal(frames);
  cases.push_back({"frames and runs disagree", frames, ReplayProblem::Malformed});
  std::vector<uint8_t> track = good;
  std::memcpy(track.data() + SectionAt(good, "TRAK") + 10, "../a1.lev", 9);
  Reseal(track);
  cases.push_back({"a track file in another folder", track, ReplayProblem::Malformed});
  std::vector<uint8_t> order = good;
  std::memcpy(order.data() + SectionAt(good, "GAME"), "GAMX", 4);
  Reseal(order);
  cases.push_back({"a section it does not know", order, ReplayProblem::Malformed});
  std::vector<uint8_t> length = good;
  length[SectionAt(good, "HASH") + 7] = 0x7F;  // a length far past the end
  Reseal(length);
  cases.push_back({"a section longer than the file", length, ReplayProblem::Malformed});

  // A race longer than any, and one checked less than every 70 frames: a
  // few bytes could make a race that takes hours to play, and never be
  // found out.
  cases.push_back({"a race past the longest", EncodeReplay(MakeReplay(1, core::RivalLevel::Off, race::MAX_RACE_FRAMES + 1)),
                   ReplayProblem::Malformed});
  Replay unchecked = MakeReplay(2, core::RivalLevel::Off, 500);
  unchecked.checks.erase(unchecked.checks.begin());
  cases.push_back({"one checksum fewer than one per 70 frames", EncodeReplay(unchecked), ReplayProblem::Malformed});
  Replay once = MakeReplay(1, core::RivalLevel::Off, 1);
  once.controls[1].assign(race::MAX_RACE_FRAMES, race::CarInput{.accelerate = true});
  once.checks = {{race::MAX_RACE_FRAMES, 1}};
  const std::vector<uint8_t> tiny = EncodeReplay(once);
  EXPECT_LT(tiny.size(), 200u);
  cases.push_back({"a long race in a few bytes, checked once", tiny, ReplayProblem::Malformed});

  for (const Case& c : cases) {
    const Decoded d = DecodeReplay(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(d.problem, c.problem) << c.what << " (" << d.detail << ")";
    EXPECT_FALSE(DescribeProblem(d.problem, d.detail).empty());
  }
  EXPECT_EQ(DescribeProblem(ReplayProblem::UnknownVersion, "2"),
            "was made by another version of the game (replay format 2)");
}

}  // namespace
}  // namespace zelk::replay
