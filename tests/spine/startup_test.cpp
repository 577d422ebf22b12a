/*
 * Runs the whole program on a headless machine in an empty folder and checks each way it can end
 * by its exit status, console text and frame count. The tests supply one more requirement at a
 * time, in the order the program needs them: memory, title picture, sprite sheet, then a track.
 * Scripted keys or a frame limit end the runs that reach the title.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "headless_fixture.h"
#include "platform/machine/machine.h"

namespace zelk {
namespace {

void WritePictureFile(const std::string& name, size_t size = gfx::PICTURE_SIZE) {
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i < 64000 ? (i / 320) : (i % 64));
  std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class StartupTest : public testing::HeadlessTest {
 protected:
  int Run(platform::MachineConfig config) {
    // The machine stays in place after the program returns, so a test can still read its console,
    // palette and counters.
    Boot(std::move(config));
    return shell::RunProgram();
  }
  // After every way out the machine is given back.
  void ExpectMachineGivenBack() {
    EXPECT_FALSE(Machine().InGraphicsMode());
    EXPECT_EQ(Machine().GetTimerHandler(), &platform::SystemClockTick);
    EXPECT_EQ(Machine().GetKeyboardHandler(), &platform::Machine::SystemKeyboardHandler);
    EXPECT_FALSE(Machine().SpeakerIsOn());
    // The picture buffers belong to the run, so no pointer to them may be left over.
    EXPECT_EQ(gfx::BackgroundBuffer, nullptr);
  }
  // This changes the working folder before a test starts, so files are missing unless the test
  // writes them, and the hiscore table lands here too.
  testing::TempDir dir_;
};

TEST_F(StartupTest, FreeMemoryThreshold) {
  platform::MachineConfig low;
  // One byte below the limit of 200,000.
  low.freeMemoryOverride = 199999;
  EXPECT_EQ(Run(low), 1);
  EXPECT_EQ(Machine().ConsoleCapture(), "För lite minne...\n");
  ExpectMachineGivenBack();

  // Exactly 200,000 bytes pass: the program goes on to the title picture.
  platform::MachineConfig enough;
  enough.freeMemoryOverride = 200000;
  // The status is 1 here as well, so only the console text shows that the memory check was passed.
  EXPECT_EQ(Run(enough), 1);
  EXPECT_EQ(Machine().ConsoleCapture(), "Can't find file 'ZELKburn.bin'\n");
  ExpectMachineGivenBack();
}

// The headless machine reports the same free memory on every host, so a
// run never depends on what the machine it runs on has free.
TEST_F(StartupTest, HeadlessFreeMemoryIsAFixedFigure) {
  EXPECT_EQ(Machine().FreeMemory(), platform::HEADLESS_FREE_MEMORY);
  // If the fixed figure fell below the limit, every headless run without an override would stop at
  // the memory check.
  static_assert(platform::HEADLESS_FREE_MEMORY >= core::MIN_FREE_MEMORY);
  platform::MachineConfig low;
  low.freeMemoryOverride = 1000;
  Boot(low);
  EXPECT_EQ(Machine().FreeMemory(), 1000u);
}

TEST_F(StartupTest, MissingSheetEndsBeforeTheTitleIsShown) {
  WritePictureFile("ZELKburn.bin");
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(Machine().ConsoleCapture(), "Can't find file 'gfx.bin'\n");
  EXPECT_EQ(Machine().Frame(), 0u);  // no fade-in started
  ExpectMachineGivenBack();
}

TEST_F(StartupTest, ShortPictureIsRefusedWithItsSize) {
  WritePictureFile("ZELKburn.bin");
  WritePictureFile("gfx.bin", 1000);
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(Machine().ConsoleCapture(),
            "Bad picture file 'gfx.bin': it has 1000 bytes, a picture has 64768\n");
  ExpectMachineGivenBack();
}

TEST_F(StartupTest, EscOnTheTitleFadesOutAndEndsOnTheClosingScreen) {
  WritePictureFile("ZELKburn.bin");
  WritePictureFile("gfx.bin");
  platform::MachineConfig config;
  // The fade-in uses 64 retraces, so a key at 65 is there for the first pass of the title loop.
  config.input = platform::ParseInputScript("65 down ESC\n", "esc");
  EXPECT_EQ(Run(config), 0);
  // Fade-in, one pass of the title loop, fade-out: 64 + 1 + 64 retraces.
  EXPECT_EQ(Machine().RetracesEnded(), 129u);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(Machine().Palette()[i], 0);
  EXPECT_NE(Machine().ConsoleCapture().find("ZELK Racing Version 1.01"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("hiscore1.dat"));
  ExpectMachineGivenBack();
}

TEST_F(StartupTest, MissingTrackWaitsForAKeyOnTheTitleThenEnds) {
  WritePictureFile("ZELKburn.bin");
  WritePictureFile("gfx.bin");
  platform::MachineConfig config;
  // SPACE leaves the title, where the absent track is discovered. The program then waits with its
  // message until A arrives at frame 300, so the dump at 299 shows the last frame of the wait.
  config.input = platform::ParseInputScript("70 down SPACE\n72 up SPACE\n300 down A\n", "space");
  config.dumpFrames = {299};
  config.dumpDir = dir_.Path().string();
  EXPECT_EQ(Run(config), 1);
  EXPECT_EQ(Machine().ConsoleCapture(), "Can't find TRACKFILE\n");
  EXPECT_EQ(Machine().Frame(), 300u);  // the key press ended the wait
  // Until then the message stood in colour 248 on the title's bottom line.
  std::ifstream dump(dir_.Path() / "frame-000299.bin", std::ios::binary);
  std::vector<char> pixels(64000);
  dump.read(pixels.data(), 64000);
  int messagePixels = 0;
  for (int i = 192 * 320; i < 64000; ++i) messagePixels += static_cast<uint8_t>(pixels[i]) == 248;
  EXPECT_GT(messagePixels, 100);
  ExpectMachineGivenBack();
}

TEST_F(StartupTest, FrameLimitEndsTheRunCleanly) {
  WritePictureFile("ZELKburn.bin");
  WritePictureFile("gfx.bin");
  platform::MachineConfig config;
  // No key is scripted, so the limit alone ends this run, and it counts as a success.
  config.frameLimit = 200;
  EXPECT_EQ(Run(config), 0);
  EXPECT_EQ(Machine().Frame(), 200u);
  ExpectMachineGivenBack();
}

}  // namespace
}  // namespace zelk
