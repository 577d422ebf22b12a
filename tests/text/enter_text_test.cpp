#include "text/enter_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dev/keyboard.h"
#include "glyph_check.h"
#include "headless_fixture.h"
#include "gfx/buffers.h"
#include "text/draw_text.h"

namespace zelk {
namespace {

using testing::BACKDROP;
using testing::FillScreen;
using testing::ScreenDiff;

class EnterTextTest : public testing::HeadlessTest {
 protected:
  void TearDown() override {
    gfx::BackgroundBuffer = nullptr;
    HeadlessTest::TearDown();
  }
  // Boots a machine that types `script` and runs one entry of at most
  // `maxLength` characters at (135, 85) in colour 249.
  std::string Enter(const std::string& script, uint16_t maxLength = 22) {
    platform::MachineConfig config;
    config.input = platform::ParseInputScript(script, "typing");
    Boot(config);
    background_.assign(gfx::TRACK_FILE_SIZE, BACKDROP);
    gfx::BackgroundBuffer = background_.data();
    FillScreen(BACKDROP);
    dev::InstallKeyboard();
    std::string text = "old";
    text::EnterText(135, 85, maxLength, 249, text);
    return text;
  }
  // The screen with `line` drawn at the entry's place, for comparison.
  std::vector<uint8_t> LineDrawn(const std::string& line) {
    const std::vector<uint8_t> shown(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
    FillScreen(BACKDROP);
    text::DrawText(135, 85, 249, line);
    std::vector<uint8_t> expected(gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES);
    std::memcpy(gfx::Screen(), shown.data(), shown.size());
    return expected;
  }
  std::vector<uint8_t> Shown() const { return {gfx::Screen(), gfx::Screen() + gfx::SCREEN_BYTES}; }

  std::vector<uint8_t> background_;
};

TEST_F(EnterTextTest, LowerCaseBecomesCapitals) {
  EXPECT_EQ(Enter("2 text abc\n4 down ENTER\n"), "ABC");
  EXPECT_EQ(ScreenDiff(Shown(), LineDrawn("ABC")), "");
}

TEST_F(EnterTextTest, SwedishLettersBecomeTheirCapitals) {
  const std::string text = Enter("2 text åäö\n3 text ÅÄÖ\n4 down ENTER\n");
  EXPECT_EQ(text, "\x8f\x8e\x99\x8f\x8e\x99");
  EXPECT_EQ(ScreenDiff(Shown(), LineDrawn(text)), "");
}

TEST_F(EnterTextTest, OnlyDrawableCharactersAreTaken) {
  // A semicolon is stored (and shows as an A); control codes, Escape and
  // characters the font lacks are dropped; the space takes a cell.
  const std::string text = Enter("2 text 1 2;\n2 text ~{é\t\n3 down ESC\n3 up ESC\n4 down ENTER\n");
  EXPECT_EQ(text, "1 2;");
  EXPECT_EQ(ScreenDiff(Shown(), LineDrawn("1 2A")), "");
}

TEST_F(EnterTextTest, KeysWithoutACharacterAddNothing) {
  EXPECT_EQ(Enter("2 down LEFT\n2 up LEFT\n3 down F1\n3 up F1\n4 text k\n5 down UP\n6 down ENTER\n"), "K");
}

TEST_F(EnterTextTest, TheLineStopsAtItsLengthButBackspaceAndEnterStillWork) {
  const std::string text = Enter(
      "2 text ABCDEFGHIJKLMNOPQRSTUVWXYZ\n3 down BACKSPACE\n3 up BACKSPACE\n"
      "4 text !\n5 down ENTER\n");
  EXPECT_EQ(text, "ABCDEFGHIJKLMNOPQRSTU!");
  EXPECT_EQ(ScreenDiff(Shown(), LineDrawn(text)), "");
}

TEST_F(EnterTextTest, BackspaceErasesTheLastCellFromTheBackground) {
  // Backspace on an empty line does nothing; after a space it removes the
  // space; each removal puts the picture back under the last cell.
  const std::string text = Enter(
      "2 down BACKSPACE\n3 text X Y\n4 down BACKSPACE\n5 down BACKSPACE\n"
      "6 text Z\n7 down ENTER\n");
  EXPECT_EQ(text, "XZ");
  EXPECT_EQ(ScreenDiff(Shown(), LineDrawn("XZ")), "");
}

TEST_F(EnterTextTest, EnterAtOnceGivesAnEmptyLine) {
  EXPECT_EQ(Enter("3 down ENTER\n"), "");
  EXPECT_EQ(text::textCursor, 85 * 320 + 135);
}

uint8_t g_keyADuringEntry = 0xFF;

TEST_F(EnterTextTest, KeyStatesAreLeftAloneDuringTheEntryAndClearAfterIt) {
  platform::MachineConfig config;
  config.input = platform::ParseInputScript("2 down A\n4 text a\n5 down ENTER\n", "typing");
  Boot(config);
  Machine().SetRetraceHook([](uint64_t frame) {
    if (frame == 3) g_keyADuringEntry = dev::KeyDown[dev::KEY_A];
  });
  dev::InstallKeyboard();
  dev::KeyDown[dev::KEY_SPACE] = 1;
  std::string text;
  text::EnterText(10, 10, 22, 249, text);
  EXPECT_EQ(text, "A");
  EXPECT_EQ(g_keyADuringEntry, 0);  // pressed at frame 2, not seen
  EXPECT_EQ(dev::KeyDown[dev::KEY_SPACE], 0);
  // The game has the keyboard again.
  Machine().InjectKey(dev::KEY_H);
  EXPECT_EQ(dev::KeyDown[dev::KEY_H], 1);
  dev::RemoveKeyboard();
}

}  // namespace
}  // namespace zelk
