// Keys held by the keyboard and the pads between them: the game sees a key
// go down at the first press and up only when the last holder lets go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/headless/headless_machine.h"

namespace zelk::platform {
namespace {

std::vector<uint8_t> g_delivered;
void Capture(uint8_t code) { g_delivered.push_back(code); }

class TwoPadMachine : public HeadlessMachine {
 public:
  TwoPadMachine() : HeadlessMachine(zelk::testing::QuietConfig(), zelk::testing::NoWatchdog()) {
    SetKeyboardHandler(&Capture);
  }
  void Keyboard(uint8_t code) { QueueKey(code); }
  void Pad(int player, uint8_t code) { QueuePadKey(player, code); }
};

constexpr uint8_t UP = 0x80;

TEST(KeyHolders, AKeyStaysDownWhileAnyHolderHoldsIt) {
  struct Step {
    char who;  // 'k' keyboard, '1' / '2' the pads
    uint8_t code;
    bool delivered;
  };
  const Step steps[] = {
      {'k', 30, true},       {'1', 30, true},       // a pad's press while the key is down: like a repeat
      {'k', 30 | UP, false}, {'1', 30 | UP, true},  // up when the last one lets go
      {'1', 29, true},       {'2', 29, true},       {'1', 29 | UP, false},
      {'2', 29 | UP, true},  {'1', 56 | UP, false},  // a pad lets go only of what it holds
      {'k', 56 | UP, true},  // the keyboard's stray release still reaches the game, as it always did
      {'k', 57, true},       {'k', 57, true},       {'k', 57 | UP, true},  // keyboard repeats, then up
      {'2', 57, true},       {'k', 57 | UP, false}, {'2', 57 | UP, true},
      {'3', 1, false},  // there are two players only
  };
  TwoPadMachine m;
  for (const Step& s : steps) {
    g_delivered.clear();
    if (s.who == 'k') {
      m.Keyboard(s.code);
    } else {
      m.Pad(s.who - '0', s.code);
    }
    const std::string what = std::string(1, s.who) + " " + std::to_string(s.code);
    ASSERT_EQ(g_delivered.size(), s.delivered ? 1u : 0u) << what;
    if (s.delivered) {
      EXPECT_EQ(g_delivered[0], s.code) << what;
    }
  }
}

}  // namespace
}  // namespace zelk::platform
