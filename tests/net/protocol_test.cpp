// The packets two machines exchange: every kind comes back as it was sent,
// and the reader refuses anything short, long, unknown or out of range.
#include "net/protocol.h"

#include <gtest/gtest.h>

#include "net/connection.h"

namespace zelk::net {
namespace {

std::vector<Message> EveryKind() {
  Hello hello;
  hello.gameVersion = "1.01";
  hello.trackChecksums = {0x11111111, 0x22222222, 0xDEADBEEF};
  Inputs inputs;
  inputs.race = 3;
  inputs.firstFrame = 1000;
  inputs.inputs = {0, 1, 0x3F, 0x3F, 0x3F, 0x20, 5, 5};
  inputs.behind = 2;
  inputs.wantFrame = 998;
  inputs.ahead = -5;
  return {hello,
          Refuse{RefuseReason::Track, 2},
          Settings{RaceSettings{2, 6, false, 2}},
          Start{7, RaceSettings{3, 9, true, 1}},
          Ready{},
          GiveUp{7, 4242},
          Checksum{7, 70, 0x0123456789ABCDEFull},
          Goodbye{},
          inputs,
          Alive{}};
}

TEST(Protocol, EveryKindComesBackAsSent) {
  for (const Message& m : EveryKind()) {
    SCOPED_TRACE(m.index());
    const std::vector<uint8_t> bytes = Encode(m);
    const std::optional<Message> back = Decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(Encode(*back), bytes);
  }
  const auto back = Decode(Encode(EveryKind()[8]));
  const auto& in = std::get<Inputs>(*back);
  EXPECT_EQ(in.firstFrame, 1000u);
  EXPECT_EQ(in.inputs, (std::vector<uint8_t>{0, 1, 0x3F, 0x3F, 0x3F, 0x20, 5, 5}));
  EXPECT_EQ(in.wantFrame, 998u);
  EXPECT_EQ(in.behind, 2);
  EXPECT_EQ(in.ahead, -5);
}

// Sent every display frame, the inputs must stay small: 70 a second under
// 3 KB/s with the IP, UDP and the link's own byte (an ENet packet would
// cost 14 bytes more each).
TEST(Protocol, AFrameOfInputsIsAFewBytesAndItsFrameNumbersUnwrap) {
  Inputs steady;
  steady.race = 300;  // its low 7 bits travel
  steady.firstFrame = 70000;
  steady.inputs.assign(20, 0x21);
  steady.inputs.push_back(0x20);
  steady.behind = 1;
  const std::vector<uint8_t> bytes = Encode(steady);
  EXPECT_LE(bytes.size(), 9u);
  EXPECT_LT((bytes.size() + 1 + 28) * 70, 3000u);
  const auto back = std::get<Inputs>(*Decode(bytes));
  EXPECT_EQ(back.race, 300u & RACE_BITS);
  EXPECT_EQ(back.inputs, steady.inputs);
  EXPECT_EQ(Unwrap16(69990, back.firstFrame), 70000u);
  const struct {
    uint32_t near, low16, frame;
  } cases[] = {{0, 5, 5},
               {65530, 3, 65539},
               {65540, 65535, 65535},
               {3, 65535, 65535},
               {100000, 100000 & 0xFFFF, 100000}};
  for (const auto& c : cases) EXPECT_EQ(Unwrap16(c.near, c.low16), c.frame) << c.near << " " << c.low16;
}

TEST(Protocol, EveryCutAndEveryExtraByteIsRefused) {
  for (const Message& m : EveryKind()) {
    SCOPED_TRACE(m.index());
    // A bare datagram arrives whole or not at all; its runs end with it.
    if (std::holds_alternative<Inputs>(m)) continue;
    std::vector<uint8_t> bytes = Encode(m);
    for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(Decode(bytes.data(), n)) << "cut to " << n;
    bytes.push_back(0);
    EXPECT_FALSE(Decode(bytes));
  }
  EXPECT_FALSE(Decode(nullptr, 0));
}

TEST(Protocol, ValuesOutOfRangeAreRefused) {
  // Each case: a packet that is well formed but for one byte.
  auto with = [](const Message& m, size_t at, uint8_t value) {
    std::vector<uint8_t> b = Encode(m);
    b.at(at) = value;
    return b;
  };
  const Message settings = Settings{RaceSettings{1, 3, true, 1}};
  Inputs inputs;
  inputs.inputs = {1, 2, 3};
  Hello hello;
  hello.gameVersion = "1.01";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const std::vector<uint8_t> whole = Encode(inputs);
  const std::vector<uint8_t> head(whole.begin(), whole.begin() + 6);
  auto headWith = [&](std::vector<uint8_t> runs) {
    runs.insert(runs.begin(), head.begin(), head.end());
    return runs;
  };
  const Case cases[] = {
      {"unknown kind", {0x7F}},
      {"kind 0", {0}},
      {"track 0", with(settings, 1, 0)},
      {"track 4", with(settings, 1, 4)},
      {"5 laps", with(settings, 2, 5)},
      {"skid marks 2", with(settings, 3, 2)},
      {"input delay 0", with(settings, 4, 0)},
      {"input delay 7", with(settings, 4, MAX_INPUT_DELAY + 1)},
      {"no inputs", head},
      {"a run whose length is cut off", headWith({0x41})},
      {"more inputs than a packet may hold", headWith({0x41, MAX_INPUTS_PER_PACKET - 1})},
      // One list of inputs, one way to write it: a run goes on while its input does.
      {"an input written twice where a run says it", headWith({0x04, 0x04, 0x05})},
      {"a run followed by the same input", headWith({0x44, 0x00, 0x04})},
      {"an input followed by a run of it", headWith({0x04, 0x44, 0x00})},
      {"an input bit that means nothing", with(inputs, 6, 0x81)},
      {"refuse for a reason unknown", Encode(Refuse{static_cast<RefuseReason>(9), 0})},
      {"refuse for track 4", Encode(Refuse{RefuseReason::Track, 4})},
      {"hello of another magic", with(hello, 1, 0)},
      {"version longer than it says", with(hello, 7, 200)},
      {"version with a control character", with(hello, 8, 0x1B)},
  };
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes)) << c.what;
}

TEST(Protocol, AHelloOfAnotherProtocolIsReadFarEnoughToBeRefusedByName) {
  Hello old;
  old.protocol = PROTOCOL_VERSION + 1;
  old.gameVersion = "2.00";
  std::vector<uint8_t> bytes = Encode(old);
  bytes.resize(bytes.size() - 5);  // its layout after the version is its own
  const auto m = Decode(bytes);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<Hello>(*m).protocol, PROTOCOL_VERSION + 1);
  EXPECT_EQ(std::get<Hello>(*m).gameVersion, "2.00");
}

// The delay follows the line: none to speak of on a short one, more as the
// far car's inputs take longer to come, never past the most a race allows.
TEST(InputDelay, IsChosenFromTheRoundTripAndItsJitter) {
  const struct {
    uint32_t roundTrip, variance;
    uint8_t delay;
  } cases[] = {{0, 0, 1},    {20, 2, 1},   {80, 10, 1}, {150, 20, 2},
               {250, 15, 5}, {250, 40, 6}, {400, 0, 6}, {5000, 0, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseInputDelay(c.roundTrip, c.variance), c.delay) << c.roundTrip << " ms, " << c.variance;
  }
}

}  // namespace
}  // namespace zelk::net
