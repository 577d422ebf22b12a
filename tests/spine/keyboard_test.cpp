/*
 * Injects raw scan codes into a headless machine and reads what the installed handler makes of
 * them: the table of held keys, the last key pressed and a latch that remembers a press until it
 * is taken. The handler must be installed on the current machine, so a test that boots another one
 * installs it again.
 */
#include <gtest/gtest.h>

#include "dev/keyboard.h"
#include "headless_fixture.h"
#include "platform/machine/machine.h"

namespace zelk {
namespace {

class KeyboardTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dev::InstallKeyboard();
  }
  void TearDown() override {
    // The handler comes off while the machine still exists; the base class destroys it.
    dev::RemoveKeyboard();
    HeadlessTest::TearDown();
  }
};

TEST_F(KeyboardTest, PressAndReleaseBetweenPollsLeaveTheLatch) {
  Machine().InjectKey(dev::KEY_SPACE);
  EXPECT_EQ(dev::KeyDown[dev::KEY_SPACE], 1);
  // A set top bit marks a release of the key in the lower seven bits.
  Machine().InjectKey(dev::KEY_SPACE | 0x80);
  EXPECT_EQ(dev::KeyDown[dev::KEY_SPACE], 0);
  // The release clears the table entry only. The press stays in the latch until the first take, so
  // a tap between two polls is not lost.
  EXPECT_EQ(dev::lastKeyPressed, dev::KEY_SPACE);
  EXPECT_TRUE(dev::TakeKeyPress());
  EXPECT_FALSE(dev::TakeKeyPress());
}

TEST_F(KeyboardTest, ReleaseWithoutPressAndPrefixBytes) {
  Machine().InjectKey(dev::KEY_UP | 0x80);
  EXPECT_EQ(dev::KeyDown[dev::KEY_UP], 0);
  EXPECT_FALSE(dev::TakeKeyPress());
  // The extended-key prefix and the keyboard's acknowledgement read as
  // releases of keys the game never uses.
  dev::KeyDown[96] = 1;
  dev::KeyDown[122] = 1;
  // 224 is 128 + 96 and 250 is 128 + 122, hence the two entries set above.
  Machine().InjectKey(224);
  Machine().InjectKey(250);
  EXPECT_EQ(dev::KeyDown[96], 0);
  EXPECT_EQ(dev::KeyDown[122], 0);
}

TEST_F(KeyboardTest, ClearKeysForgetsHeldKeysUntilTheirNextRepeat) {
  Machine().InjectKey(dev::KEY_DOWN);
  dev::ClearKeys();
  EXPECT_EQ(dev::KeyDown[dev::KEY_DOWN], 0);
  EXPECT_FALSE(dev::TakeKeyPress());
  EXPECT_EQ(dev::lastKeyPressed, dev::KEY_DOWN);
  Machine().InjectKey(dev::KEY_DOWN);  // auto-repeat
  EXPECT_EQ(dev::KeyDown[dev::KEY_DOWN], 1);
}

TEST_F(KeyboardTest, RemovedHandlerKeepsTheTableAndTypedTextFlows) {
  Machine().InjectKey(dev::KEY_A);
  dev::RemoveKeyboard();
  Machine().InjectKey(dev::KEY_A | 0x80);
  EXPECT_EQ(dev::KeyDown[dev::KEY_A], 1);  // not updated while removed
  // With the game's handler gone the system's own one gets the key and turns Enter into character
  // 13.
  Machine().InjectKey(dev::KEY_ENTER);
  uint8_t c = 0;
  ASSERT_TRUE(Machine().TakeTypedChar(c));
  EXPECT_EQ(c, 13);
  dev::InstallKeyboard();
  EXPECT_EQ(dev::KeyDown[dev::KEY_A], 0);  // cleared on install
  Machine().InjectKey(dev::KEY_ENTER);
  EXPECT_FALSE(Machine().TakeTypedChar(c));  // nothing typed while the game owns the keys
}

TEST_F(KeyboardTest, ScriptedEventsArriveAtTheirRetrace) {
  platform::MachineConfig config;
  config.input = platform::ParseInputScript("3 down SPACE\n5 up SPACE\n", "keys");
  // Boot replaces the machine that SetUp installed the handler on.
  Boot(config);
  dev::InstallKeyboard();
  while (Machine().Frame() < 2) Machine().Idle("test");
  // Frame 2 has been reached and the press is due at 3, so an event delivered early shows up here.
  EXPECT_EQ(dev::KeyDown[dev::KEY_SPACE], 0);
  while (Machine().Frame() < 3) Machine().Idle("test");
  EXPECT_EQ(dev::KeyDown[dev::KEY_SPACE], 1);
  while (Machine().Frame() < 5) Machine().Idle("test");
  EXPECT_EQ(dev::KeyDown[dev::KEY_SPACE], 0);
}

}  // namespace
}  // namespace zelk
