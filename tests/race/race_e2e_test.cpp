// Whole games in the headless binary: the title, a race driven by the cars'
// autopilot, the results, the name entry and the hiscore table, then Esc.
//
// A race is first played with --autopilot, its frames dumped now and then to
// find when the results screen comes up. The autopilot drives the same race
// again in every run with the same keys, so the screens after the race are
// then driven by events added from that frame on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "headless_fixture.h"
#include "platform/run/input_script.h"
#include "results_screens.h"
#include "sound_power.h"
#include "wav_reader.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::HiscoreRow;
using testing::Script;

constexpr uint64_t SPACE_FRAME = 100;         // Space on the title screen starts the race
constexpr uint64_t RACE_FRAMES_LIMIT = 7000;  // a three-lap race takes under 3,000
// The frames dumped to look for the results screen, and the margin after
// the first one found that shows it.
constexpr uint64_t RESULTS_SEARCH_FROM = 1500;
constexpr uint64_t RESULTS_SEARCH_STEP = 25;
constexpr uint64_t RESULTS_MARGIN = 10;
constexpr const char* SEED = "--seed 1234";

// The title screen's keys that lead to a race: options first, then Space
// (at SPACE_FRAME when the options stay as they start).
Script RaceStart(int track, int players) {
  Script script;
  uint64_t space = SPACE_FRAME;
  if (track != 1 || players != 1) {
    uint64_t f = 70;
    script.Tap(f, "F2");
    f += 10;
    script.Tap(f, "DOWN").Tap(f + 6, "DOWN");  // to TRACK
    f += 12;
    for (int t = 1; t < track; ++t, f += 6) script.Tap(f, "ENTER");
    script.Tap(f, "DOWN").Tap(f + 6, "DOWN");  // to PLAYERS
    f += 12;
    if (players == 2) script.Tap(f, "ENTER");
    script.Tap(f + 6, "ESC");
    space = std::max(space, f + 30);
  }
  script.Tap(space, "SPACE");
  return script;
}

// Ten rows around a finish time: four better, five worse, and a tenth that
// `tenth` seconds decides.
std::vector<HiscoreRow> TableAround(double seconds, double tenth) {
  const double base = std::floor(seconds);
  const char* names[9] = {"ANNA", "BO", "CILLA", "DAN", "EVA", "FRANS", "GUN", "HUGO", "IDA"};
  std::vector<HiscoreRow> rows;
  for (int i = 0; i < 9; ++i) rows.push_back({names[i], base - 4 + i});
  rows.push_back({"JOCKE", tenth});
  return rows;
}

class RaceEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev", "bana2.lev", "bana3.lev"}) {
      ASSERT_TRUE(fs::exists(dir_.Path() / name))
          << name << " has not been generated into " << testing::GameDataDir();
    }
  }
  fs::path At(const std::string& name) const { return dir_.Path() / name; }

  // Runs the game; returns what it printed. A run must end by Esc on the
  // title screen (it then leaves the closing screen) unless `limit` ends it.
  std::string Play(const std::string& args, bool endsByLimit = false) {
    std::string output;
    const int code = testing::RunHeadless(std::string(SEED) + " " + args, dir_.Path(), &output);
    EXPECT_EQ(code, 0) << args << "\n" << output;
    const bool closed = output.find("ZELK Racing Version") != std::string::npos;
    EXPECT_EQ(closed, !endsByLimit) << args << "\n" << output;
    return output;
  }

  // Plays a race with the autopilot; the results screen is then left
  // waiting for Space and dumped just before the run ends.
  struct Recorded {
    std::string script;
    uint64_t resultsFrame = 0;  // events after the race start from here
    testing::StatisticsScreen winnerScreen;
  };
  Recorded RecordRace(const Script& start, const std::string& tag, const std::vector<uint64_t>& dumps = {},
                      const std::string& extra = "") {
    start.Write(At(tag + ".in"));
    fs::create_directories(At(tag + "-dumps"));
    std::string list;
    for (uint64_t f : dumps) list += std::to_string(f) + ",";
    for (uint64_t f = RESULTS_SEARCH_FROM; f < RACE_FRAMES_LIMIT; f += RESULTS_SEARCH_STEP) {
      list += std::to_string(f) + ",";
    }
    list += std::to_string(RACE_FRAMES_LIMIT - 1);
    Play("--autopilot --input " + tag + ".in --frames " + std::to_string(RACE_FRAMES_LIMIT) +
             " --dump-frames " + list + " --dump-dir " + tag + "-dumps " + extra,
         true);
    Recorded recorded;
    recorded.script = start.Text();
    for (uint64_t f = RESULTS_SEARCH_FROM; f < RACE_FRAMES_LIMIT; f += RESULTS_SEARCH_STEP) {
      if (testing::ReadText(Dump(tag, f).data(), 60, 192, 252, 26) == "PRESS SPACE TO CONTINUE...") {
        recorded.resultsFrame = f + RESULTS_MARGIN;
        break;
      }
    }
    EXPECT_NE(recorded.resultsFrame, 0u) << "the race did not end";
    EXPECT_LT(recorded.resultsFrame, RACE_FRAMES_LIMIT - 100) << "the race did not end in time";
    recorded.winnerScreen =
        testing::ReadStatistics(testing::ReadDump(At(tag + "-dumps"), RACE_FRAMES_LIMIT - 1));
    return recorded;
  }

  // Plays a recorded race again with the events after it; dumps `frames`.
  void Replay(const Recorded& race, const Script& after, const std::string& tag,
              const std::vector<uint64_t>& frames, const std::string& extra = "") {
    Script script;
    script.Append(race.script).Append(after.Text());
    script.Write(At(tag + ".in"));
    std::string list;
    for (uint64_t f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
    fs::create_directories(At(tag + "-dumps"));
    Play("--autopilot --input " + tag + ".in --record " + tag + ".rec --dump-dir " + tag +
         "-dumps --dump-frames " + list + " --frames " + std::to_string(race.resultsFrame + 3000) + " " +
         extra);
  }
  std::vector<uint8_t> Dump(const std::string& tag, uint64_t frame) {
    return testing::ReadDump(At(tag + "-dumps"), frame);
  }

  testing::TempDir dir_;
};

// The winner's statistics as a one-player race shows them.
void ExpectStatistics(const testing::StatisticsScreen& s, const std::string& carLine, bool winnerScreen,
                      int laps) {
  EXPECT_EQ(s.heading, "RACE STATISTICS...");
  EXPECT_EQ(s.carLine, carLine);
  EXPECT_EQ(s.labels[0], "TOTAL TIME       :");
  EXPECT_EQ(s.labels[1], winnerScreen ? "BEST LAP TIM     :" : "BEST TIME        :");
  EXPECT_EQ(s.labels[2], "WORST TIME       :");
  EXPECT_EQ(s.labels[3], "AVERAGE LAP TIME :");
  EXPECT_EQ(s.prompt, "PRESS SPACE TO CONTINUE...");
  for (const std::string& v : s.values) {
    ASSERT_FALSE(v.empty());
    ASSERT_EQ(v.find('?'), std::string::npos) << v;
  }
  // Every lap lies between the best and the worst; the average includes the
  // run-up to the line, so it is the total divided by the laps.
  const long total = testing::Ticks(s.values[0]);
  const long best = testing::Ticks(s.values[1]);
  const long worst = testing::Ticks(s.values[2]);
  const long average = testing::Ticks(s.values[3]);
  EXPECT_GT(total, 0);
  EXPECT_LE(best, worst);
  EXPECT_LE(std::abs(average * laps - total), laps) << "total " << total << ", average " << average;
  EXPECT_LE(best, average + 1);
  EXPECT_LE(best * laps, total);
}

// The countdown beeps: 450 Hz at 1.0 s after the track has faded in, 450 Hz
// at 2.3 s, 600 Hz at 3.6 s; then the engine, low at first, until the race
// ends; silence after it.
void ExpectCountdownAndEngine(const std::vector<int16_t>& wav, uint64_t fadedInFrame) {
  const auto spans = testing::ToneSpans(wav);
  std::vector<testing::ToneSpan> beeps;
  for (const auto& s : spans) {
    if (s.end - s.start >= testing::WAV_RATE * 7 / 10) beeps.push_back(s);
    if (beeps.size() == 3) break;
  }
  ASSERT_EQ(beeps.size(), 3u);
  const double t0 = testing::FrameSeconds(fadedInFrame);
  const double hz[] = {450, 450, 600};
  const double at[] = {1.0, 2.3, 3.6};
  const double length[] = {0.8, 0.8, 1.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(beeps[i].hz, hz[i], 3) << "beep " << i;
    EXPECT_NEAR(double(beeps[i].start) / testing::WAV_RATE - t0, at[i], 0.03) << "beep " << i;
    EXPECT_NEAR(double(beeps[i].end - beeps[i].start) / testing::WAV_RATE, length[i], 0.03) << "beep " << i;
  }
  // Nothing sounds before the first beep.
  EXPECT_LT(testing::Level(wav, 0, beeps[0].start - testing::WAV_RATE / 50), 0.01);
  // The engine starts at "GO!" + 1 s, standing: 40..46 Hz.
  const size_t go = beeps[2].end;
  const double idle = testing::Pitch(wav, go + testing::WAV_RATE / 20, go + testing::WAV_RATE / 10);
  EXPECT_GE(idle, 38);
  EXPECT_LE(idle, 60);
}

// At each dumped racing frame, the engine sounds 40 Hz plus 150 per pixel a
// frame of car 1's speed (the speed figure is 33 per pixel a frame), plus a
// rattle of 0..6 Hz.
void ExpectEngineFollowsSpeed(const std::vector<int16_t>& wav, const std::vector<std::vector<uint8_t>>& dumps,
                              const std::vector<uint64_t>& frames) {
  int checked = 0;
  int lowest = 1000, highest = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string figure = testing::ReadText(dumps[i].data(), 88, 192, 9, 3);
    ASSERT_FALSE(figure.empty()) << "frame " << frames[i];
    const int mph = std::stoi(figure);
    if (mph < 40) continue;  // too low a tone for a frame's worth of sound
    const size_t from = testing::FrameSample(frames[i] - 1) + 96;
    const size_t to = testing::FrameSample(frames[i]);
    const double heard = testing::Pitch(wav, from, to);
    const double expected = 40 + 150.0 * mph / 33 + 3;
    EXPECT_NEAR(heard, expected, 8 + 0.05 * expected) << "frame " << frames[i] << " at " << mph << " mph";
    lowest = std::min(lowest, mph);
    highest = std::max(highest, mph);
    ++checked;
  }
  EXPECT_GE(checked, 3);
  EXPECT_GT(highest - lowest, 10) << "the speeds seen should differ";
}

TEST_F(RaceEndToEndTest, OnePlayerFinishQualifiesOrNotAndSoundOff) {
  // The race, with the sound on, the speaker to a WAV and some racing
  // frames dumped to read the speed figure off.
  const std::vector<uint64_t> racing = {600, 650, 700, 800, 900, 1000, 1200, 1400, 1600, 2000};
  const Recorded race = RecordRace(RaceStart(1, 1), "race", racing, "--speaker raw --wav race.wav");
  ExpectStatistics(race.winnerScreen, "", true, 3);
  const auto wav = testing::ReadWavSamples(At("race.wav").string());
  ExpectCountdownAndEngine(wav, SPACE_FRAME + 64);
  std::vector<std::vector<uint8_t>> dumps;
  for (uint64_t f : racing) dumps.push_back(Dump("race", f));
  ExpectEngineFollowsSpeed(wav, dumps, racing);
  // After the race: silence.
  EXPECT_LT(testing::Level(wav, testing::FrameSample(race.resultsFrame), wav.size()), 0.01);

  const long ticks = testing::Ticks(race.winnerScreen.values[0]);
  const double seconds = ticks / 100.0;
  const uint64_t t = race.resultsFrame;

  // A qualifying time: the name goes in, lower case as capitals, and the
  // table shows it in its place.
  {
    const auto table = TableAround(seconds, 999.0);
    std::ofstream(At("hiscore1.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(testing::HiscoreBytes(table).data()), 2620);
    Script after;
    after.Tap(t, "SPACE").Type(t + 10, "Red ace").Down(t + 30, "ENTER").Up(t + 33, "ENTER");
    after.Tap(t + 60, "SPACE").Tap(t + 200, "ESC");
    Replay(race, after, "qualify", {t - 1, t + 20, t + 50, t + 170});
    ExpectStatistics(testing::ReadStatistics(Dump("qualify", t - 1)), "", true, 3);
    EXPECT_EQ(testing::ReadStatistics(Dump("qualify", t - 1)).values[0], race.winnerScreen.values[0]);
    const auto entry = testing::ReadNameEntry(Dump("qualify", t + 20));
    EXPECT_EQ(entry.heading, "CONGRATULATION");
    EXPECT_EQ(entry.carLine, "RED CAR MADE A NICE RACE");
    EXPECT_EQ(entry.prompt, "ENTER YOUR NAME:");
    EXPECT_EQ(entry.name, "RED ACE");
    const auto expected = testing::Enter(table, {"RED ACE", seconds});
    testing::ExpectHiscoreFile(testing::ReadBytes(At("hiscore1.dat")), expected);
    std::string heading;
    const auto shown = testing::ReadHiscoreTable(Dump("qualify", t + 50), &heading);
    EXPECT_EQ(heading, "HISCORES");
    for (int p = 0; p < 10; ++p) {
      EXPECT_EQ(shown[p].place, std::to_string(p + 1));
      EXPECT_EQ(shown[p].name, expected[p].name);
      char time[16];
      std::snprintf(time, sizeof time, "%.2f", expected[p].seconds);
      EXPECT_EQ(shown[p].time, time);
    }
    // Back on the title screen: no table, no statistics.
    EXPECT_EQ(testing::ReadText(Dump("qualify", t + 170).data(), 130, 53, 0xF0, 8), "");
    EXPECT_EQ(testing::ReadText(Dump("qualify", t + 170).data(), 100, 50, 252, 18), "");
  }

  // A time above the tenth: one Space and back to the title, the file as it was.
  {
    const auto table = TableAround(seconds - 20, seconds - 10);
    const auto bytes = testing::HiscoreBytes(table);
    std::ofstream(At("hiscore1.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), 2620);
    Script after;
    after.Tap(t, "SPACE").Type(t + 10, "NOBODY").Tap(t + 30, "ENTER").Tap(t + 200, "ESC");
    Replay(race, after, "slow", {t + 20});
    EXPECT_EQ(testing::ReadBytes(At("hiscore1.dat")), bytes);
    const auto screen = Dump("slow", t + 20);
    EXPECT_EQ(testing::ReadNameEntry(screen).heading, "");
    EXPECT_EQ(testing::ReadText(screen.data(), 130, 53, 0xF0, 8), "");
  }

  // Sound off on the title screen: the same race to the frame, in silence.
  {
    Script start = RaceStart(1, 1);
    start.Tap(70, "KP_MINUS");
    const Recorded quiet = RecordRace(start, "quiet", {}, "--wav quiet.wav");
    EXPECT_EQ(Dump("quiet", RACE_FRAMES_LIMIT - 1), Dump("race", RACE_FRAMES_LIMIT - 1));
    EXPECT_EQ(quiet.resultsFrame, race.resultsFrame);
    const auto silent = testing::ReadWavSamples(At("quiet.wav").string());
    ASSERT_FALSE(silent.empty());
    EXPECT_TRUE(testing::ToneSpans(silent).empty());
    EXPECT_LT(testing::Level(silent, 0, silent.size()), 0.01);
  }
}

// The energy of a recording between two frequencies, summed over blocks of
// 4,096 samples.
double BandEnergy(const std::vector<int16_t>& wav, double fromHz, double toHz) {
  constexpr size_t BLOCK = 4096;
  const double binHz = static_cast<double>(testing::WAV_RATE) / BLOCK;
  double energy = 0;
  for (size_t at = 0; at + BLOCK <= wav.size(); at += BLOCK) {
    const std::vector<double> block(wav.begin() + static_cast<std::ptrdiff_t>(at),
                                    wav.begin() + static_cast<std::ptrdiff_t>(at + BLOCK));
    const std::vector<double> power = testing::PowerByBin(block);
    for (size_t bin = 0; bin < power.size(); ++bin) {
      const double hz = static_cast<double>(bin) * binHz;
      if (hz >= fromHz && hz < toHz) energy += power[bin];
    }
  }
  return energy;
}

double Decibels(double ratio) { return 10 * std::log10(ratio); }

// A whole race's sound, raw and through the speaker model: the model takes
// the edge off the square wave (far less energy high up) and keeps its body
// (the engine's range as loud as the raw wave's).
TEST_F(RaceEndToEndTest, TheSpeakerModelSoftensARaceWithoutMufflingIt) {
  const Recorded raw = RecordRace(RaceStart(1, 1), "raw", {}, "--speaker raw --wav raw.wav");
  const Recorded model = RecordRace(RaceStart(1, 1), "model", {}, "--wav model.wav");
  ASSERT_EQ(raw.resultsFrame, model.resultsFrame);
  const auto rawWav = testing::ReadWavSamples(At("raw.wav").string());
  const auto modelWav = testing::ReadWavSamples(At("model.wav").string());
  ASSERT_EQ(rawWav.size(), modelWav.size());
  const double high = Decibels(BandEnergy(modelWav, 5000, 24000) / BandEnergy(rawWav, 5000, 24000));
  const double body = Decibels(BandEnergy(modelWav, 60, 1000) / BandEnergy(rawWav, 60, 1000));
  EXPECT_LE(high, -10.0);
  EXPECT_NEAR(body, 0.0, 3.0);
  std::printf("the speaker model: %.1f dB above 5 kHz, %.2f dB from 60 Hz to 1 kHz\n", high, body);
}

TEST_F(RaceEndToEndTest, TwoPlayersBothQualifyWinnerFirstAndRunsRepeat) {
  const Recorded race = RecordRace(RaceStart(1, 2), "race");
  const auto& winner = race.winnerScreen;
  ASSERT_TRUE(winner.carLine == "THE WINNER IS THE RED CAR" ||
              winner.carLine == "THE WINNER IS THE YELLOW CAR")
      << winner.carLine;
  ExpectStatistics(winner, winner.carLine, true, 3);
  const bool redWon = winner.carLine == "THE WINNER IS THE RED CAR";
  const double winnerSeconds = testing::Ticks(winner.values[0]) / 100.0;

  const uint64_t t = race.resultsFrame;
  // The tenth and ninth places go: both new times qualify.
  auto table = TableAround(winnerSeconds, 999.0);
  table[8].seconds = 998.0;
  const auto tableBytes = testing::HiscoreBytes(table);
  Script after;
  after.Tap(t, "SPACE");                             // winner's statistics
  after.Tap(t + 20, "SPACE");                        // the other car's
  after.Type(t + 30, "first").Tap(t + 40, "ENTER");  // winner's name
  after.Type(t + 50, "Åsa").Tap(t + 60, "ENTER");    // the other car's name
  after.Tap(t + 90, "SPACE").Tap(t + 250, "ESC");    // the table, then the title
  const std::vector<uint64_t> frames = {t + 10, t + 35, t + 55, t + 80};
  for (const char* tag : {"both", "again"}) {
    std::ofstream(At("hiscore1.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(tableBytes.data()), 2620);
    Replay(race, after, tag, frames, std::string("--wav ") + tag + ".wav");
    fs::copy_file(At("hiscore1.dat"), At(std::string(tag) + ".dat"));
  }

  const auto other = testing::ReadStatistics(Dump("both", t + 10));
  ExpectStatistics(other, redWon ? "THE LOOSER IS THE YELLOW CAR" : "THE LOOSER IS THE RED CAR", false, 3);
  const double otherSeconds = testing::Ticks(other.values[0]) / 100.0;
  EXPECT_GE(otherSeconds, winnerSeconds);

  const auto first = testing::ReadNameEntry(Dump("both", t + 35));
  EXPECT_EQ(first.heading, "CONGRATULATION");
  EXPECT_EQ(first.carLine, redWon ? "RED CAR MADE A NICE RACE" : "YELLOW CAR MADE A NICE RACE");
  EXPECT_EQ(first.name, "FIRST");
  const auto second = testing::ReadNameEntry(Dump("both", t + 55));
  EXPECT_EQ(second.carLine, redWon ? "YELLOW CAR MADE A NICE RACE" : "RED CAR MADE A NICE RACE");
  EXPECT_EQ(second.name, "\x8fSA");

  // The winner's entry went in first, so the other car's replaced the
  // ninth of the original table; the table shows both, once.
  const auto expected =
      testing::Enter(testing::Enter(table, {"FIRST", winnerSeconds}), {"\x8fSA", otherSeconds});
  testing::ExpectHiscoreFile(testing::ReadBytes(At("both.dat")), expected);
  std::string heading;
  const auto shown = testing::ReadHiscoreTable(Dump("both", t + 80), &heading);
  EXPECT_EQ(heading, "HISCORES");
  for (int p = 0; p < 10; ++p) EXPECT_EQ(shown[p].name, expected[p].name) << "place " << p + 1;

  // The same inputs give the same bytes: frames, sound, record, hiscores.
  EXPECT_EQ(testing::ReadBytes(At("both.dat")), testing::ReadBytes(At("again.dat")));
  EXPECT_EQ(testing::ReadBytes(At("both.wav")), testing::ReadBytes(At("again.wav")));
  EXPECT_EQ(testing::ReadString(At("both.rec")), testing::ReadString(At("again.rec")));
  for (uint64_t f : frames) EXPECT_EQ(Dump("both", f), Dump("again", f)) << "frame " << f;
  // The record of a run holds the events of its input, and nothing of the
  // autopilot: it drives without touching the keyboard.
  const auto played = platform::ParseInputScript(testing::ReadString(At("both.rec")), "both.rec").events;
  const auto given = platform::ParseInputScript(testing::ReadString(At("both.in")), "both.in").events;
  ASSERT_EQ(played.size(), given.size());
  for (size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(platform::FormatInputEvent(played[i]), platform::FormatInputEvent(given[i])) << "event " << i;
  }
}

TEST_F(RaceEndToEndTest, EscInTheCountdownIsNotSeenEscInTheRaceSkipsIt) {
  const auto table = TableAround(40, 50);
  const auto bytes = testing::HiscoreBytes(table);
  std::ofstream(At("hiscore1.dat"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), 2620);
  // The track has faded in at frame 164 and the countdown runs 4.6 s, to
  // about frame 487. Esc goes down and up in it; later it is held.
  Script script = RaceStart(1, 1);
  script.Tap(300, "ESC", 10);
  script.Down(700, "ESC").Up(710, "ESC");
  script.Tap(850, "SPACE").Tap(950, "ESC");
  script.Write(At("skip.in"));
  fs::create_directories(At("skip-dumps"));
  Play("--autopilot --input skip.in --dump-dir skip-dumps --dump-frames 650,690,800,900");
  for (uint64_t f : {650, 690}) {
    const auto racing = Dump("skip", f);
    EXPECT_EQ(testing::ReadText(racing.data(), 120, 192, 15, 5), "TIME:") << "frame " << f;
    EXPECT_GT(testing::Ticks(testing::ReadText(racing.data(), 160, 192, 9, 8)), 100) << "frame " << f;
  }
  const auto skipped = Dump("skip", 800);
  EXPECT_EQ(testing::ReadText(skipped.data(), 110, 70, 247, 15), "RACE SKIPPED...");
  EXPECT_EQ(testing::ReadText(skipped.data(), 60, 192, 252, 26), "PRESS SPACE TO CONTINUE...");
  EXPECT_EQ(testing::ReadText(skipped.data(), 100, 50, 252, 18), "");
  EXPECT_EQ(testing::ReadText(skipped.data(), 20, 84, 247, 18), "");
  // One Space and the title screen is back; nothing was entered.
  EXPECT_EQ(testing::ReadText(Dump("skip", 900).data(), 110, 70, 247, 15), "");
  EXPECT_EQ(testing::ReadBytes(At("hiscore1.dat")), bytes);
}

// Every track, with one player and with two: the race ends with the
// statistics of the winner, and in a two-player race the winner's line.
class EveryTrackTest : public RaceEndToEndTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(EveryTrackTest, RaceEndsWithTheWinnersStatistics) {
  const auto [track, players] = GetParam();
  const Recorded race = RecordRace(RaceStart(track, players), "race");
  const auto& s = race.winnerScreen;
  if (players == 1) {
    ExpectStatistics(s, "", true, 3);
  } else {
    EXPECT_TRUE(s.carLine == "THE WINNER IS THE RED CAR" || s.carLine == "THE WINNER IS THE YELLOW CAR")
        << s.carLine;
    ExpectStatistics(s, s.carLine, true, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, EveryTrackTest,
                         ::testing::Values(std::pair{2, 1}, std::pair{2, 2}, std::pair{3, 1},
                                           std::pair{3, 2}),
                         [](const auto& info) {
                           return "Track" + std::to_string(info.param.first) + "With" +
                                  std::to_string(info.param.second) + "Players";
                         });

}  // namespace
}  // namespace zelk
