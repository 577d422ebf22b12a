// The packets two machines exchange: every kind comes back as it was sent,
// and the reader refuses anything short, long, unknown or out of range.
#include "net/protocol.h"

#include <gtest/gtest.h>

namespace zelk::net {
namespace {

std::vector<Message> EveryKind() {
  Hello hello;
  hello.gameVersion = "1.01";
  hello.trackChecksums = {0x11111111, 0x22222222, 0xDEADBEEF};
  Inputs inputs;
  inputs.race = 3;
  inputs.firstFrame = 1000;
  inputs.inputs = {0, 1, 0x3F, 0x20};
  inputs.senderFrame = 1010;
  inputs.wantFrame = 998;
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
  EXPECT_EQ(in.inputs, (std::vector<uint8_t>{0, 1, 0x3F, 0x20}));
  EXPECT_EQ(in.wantFrame, 998u);
}

TEST(Protocol, EveryCutAndEveryExtraByteIsRefused) {
  for (const Message& m : EveryKind()) {
    SCOPED_TRACE(m.index());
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
  std::vector<uint8_t> tooMany = Encode(inputs);
  tooMany[9] = static_cast<uint8_t>(MAX_INPUTS_PER_PACKET + 1);
  Inputs wraps = inputs;
  wraps.firstFrame = UINT32_MAX - 1;
  const Case cases[] = {
      {"unknown kind", {0x7F}},
      {"kind 0", {0}},
      {"track 0", with(settings, 1, 0)},
      {"track 4", with(settings, 1, 4)},
      {"5 laps", with(settings, 2, 5)},
      {"skid marks 2", with(settings, 3, 2)},
      {"input delay 0", with(settings, 4, 0)},
      {"input delay 3", with(settings, 4, 3)},
      {"no inputs", with(inputs, 9, 0)},
      {"count past the end", with(inputs, 9, 4)},
      {"more inputs than a packet may hold", tooMany},
      {"an input bit that means nothing", with(inputs, 10, 0x40)},
      {"frames past the end of the numbers", Encode(wraps)},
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

}  // namespace
}  // namespace zelk::net
