// The pieces under the command line's files: quoting what a user typed in a
// message, the WAV file written as the run goes and its 4 GB limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/files/quote.h"
#include "platform/run/wav_writer.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

TEST(Quote, KeepsTextEscapesTheRestAndCutsLongOnes) {
  const struct {
    std::string text;
    size_t most;
    std::string quoted;
  } cases[] = {
      {"SPACE", 40, "'SPACE'"},
      {"it's a\\b", 40, "'it\\'s a\\\\b'"},
      {"\x1b]0;title\x07", 40, "'\\x1B]0;title\\x07'"},
      {"tab\tline\nend\r", 40, "'tab\\tline\\nend\\r'"},
      {"\xC3\x85sa", 40, "'\xC3\x85sa'"},  // a letter in UTF-8 stays
      {"\xC2\x9B"
       "2J",
       40, "'\\xC2\\x9B2J'"},            // a C1 control does not
      {"\xFF\xC3", 40, "'\\xFF\\xC3'"},  // nor a broken sequence
      {std::string(50, 'A'), 10, "'AAAAAAAAAA...' (50 bytes)"},
      {"abcdefghi\xC3\x85", 10, "'abcdefghi...' (11 bytes)"},  // never half a letter
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Quote(c.text, c.most), c.quoted) << c.text;
}

std::vector<uint8_t> Bytes(const fs::path& path) {
  const std::string text = ReadFileText(path);
  return {text.begin(), text.end()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(WavWriter, TheLimitIsTheLargestFileAWavHeaderCanCount) {
  // The RIFF size counts 36 bytes of header and the samples, in 32 bits.
  EXPECT_LE(platform::WAV_MAX_DATA_BYTES + 36, 0xFFFFFFFFull);
  EXPECT_GT(platform::WAV_MAX_DATA_BYTES + 36 + 2, 0xFFFFFFFFull);
  EXPECT_EQ(platform::WAV_MAX_DATA_BYTES % 2, 0u);
}

TEST(WavWriter, RefusesToPassItsLimitAndLeavesAWholeFile) {
  TempDir dir;
  platform::WavWriter wav(1000);  // 500 samples at most
  wav.Open("limit.wav", 48000);
  const std::vector<int16_t> samples(300, 1234);
  EXPECT_TRUE(wav.Write(samples.data(), samples.size()));
  EXPECT_FALSE(wav.Write(samples.data(), samples.size()));  // 600 bytes more do not fit
  EXPECT_NE(wav.Problem().find("cannot write the sound file 'limit.wav': a WAV file holds at most 4 GB"),
            std::string::npos)
      << wav.Problem();
  EXPECT_FALSE(wav.Write(samples.data(), 1));  // and it stays refused
  EXPECT_FALSE(wav.Close());
  const std::vector<uint8_t> file = Bytes("limit.wav");
  ASSERT_EQ(file.size(), 44u + 600u);
  EXPECT_EQ(U32(file, 4), 36u + 600u);
  EXPECT_EQ(U32(file, 40), 600u);
}

// The sound reaches its file while the run goes on, and none of it is held
// in memory for the end.
TEST(WavWriter, TheHeadlessMachineStreamsTheSpeakerToTheFile) {
  TempDir dir;
  platform::HeadlessConfig headless = NoWatchdog();
  headless.wavFile = "run.wav";
  platform::HeadlessMachine machine(QuietConfig(), headless);
  platform::SetMachine(&machine);
  machine.SpeakerDivisor(2712);  // 440 Hz
  machine.SpeakerGate(true);
  while (machine.Frame() < 70 * 10) machine.Idle("test");
  EXPECT_TRUE(machine.Samples().empty());
  const uintmax_t during = fs::file_size("run.wav");
  EXPECT_GT(during, 48000u * 2 * 9) << "ten seconds of sound are on disk before the end";
  EXPECT_TRUE(machine.FinishRun());
  platform::SetMachine(nullptr);
  const std::vector<uint8_t> file = Bytes("run.wav");
  EXPECT_EQ(U32(file, 40), file.size() - 44);
  EXPECT_NEAR(static_cast<double>(file.size() - 44) / 2 / 48000, 10.0, 0.02);
}

}  // namespace
}  // namespace zelk::testing
