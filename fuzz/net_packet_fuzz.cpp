// Packets from the network: any bytes as one packet, then the same bytes
// cut into a run of packets fed to a race session, as a peer that sends
// garbage (or a clever forgery) would. A packet the reader takes must say
// exactly what it holds: written out again it is the same bytes. Whatever
// the inputs claim, the session stays within its window and its frames.
//
// Bytes: any; for the session, a length byte before each packet.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>
#include <vector>

#include "net/protocol.h"
#include "net/rollback.h"

using namespace zelk;

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "net packet fuzz: %s\n", what);
  std::abort();
}

// A game that only counts: the session's calls are what is checked.
class CountingGame : public net::RollbackGame {
 public:
  void SaveState(int slot) override {
    Check(slot >= 0 && slot < net::STATE_SLOTS, "a state slot out of range");
    slots_[slot] = frame_;
  }
  void LoadState(int slot) override {
    Check(slot >= 0 && slot < net::STATE_SLOTS, "a state slot out of range");
    frame_ = slots_[slot];
  }
  bool AdvanceFrame(const net::FrameInputs& in, bool) override {
    Check((in.car[0] & ~net::INPUT_BITS_MASK) == 0 && (in.car[1] & ~net::INPUT_BITS_MASK) == 0,
          "an input with bits that mean nothing");
    ++frame_;
    return (in.car[1] & 0x20) != 0;
  }
  uint64_t StateChecksum() override { return frame_; }
  uint32_t frame_ = 0;

 private:
  uint32_t slots_[net::STATE_SLOTS] = {};
};

void FeedSession(const uint8_t* data, size_t size) {
  CountingGame game;
  net::RollbackSession session(game, 1, 1 + (size % 2));
  size_t at = 0;
  while (at < size) {
    const size_t n = data[at++];
    const size_t take = n < size - at ? n : size - at;
    const auto m = net::Decode(data + at, take);
    at += take;
    if (session.CanAdvance()) session.AddLocalInput(static_cast<uint8_t>(at & 0x1F));
    if (m) {
      if (const auto* in = std::get_if<net::Inputs>(&*m)) {
        session.TakeInputs(in->firstFrame, in->inputs, in->behind, in->wantFrame);
      } else if (const auto* c = std::get_if<net::Checksum>(&*m)) {
        session.RemoteChecksum(c->frame, c->hash);
      }
    }
    session.Advance();
    while (session.TakeChecksumToSend()) {
    }
    Check(session.Frame() <= session.RemoteWant() + net::MAX_ROLLBACK, "ran past the rollback window");
    Check(session.Stats().longestRollback <= net::MAX_ROLLBACK, "rolled back past the window");
    Check(game.frame_ == session.Frame(), "the game and the session disagree on the frame");
    uint32_t first = 0;
    std::vector<uint8_t> inputs;
    session.InputsToSend(net::MAX_INPUTS_PER_PACKET, first, inputs);
    Check(inputs.size() <= net::MAX_INPUTS_PER_PACKET, "a packet of too many inputs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto m = net::Decode(data, size);
  if (m) {
    const bool otherProtocol =
        std::holds_alternative<net::Hello>(*m) && std::get<net::Hello>(*m).protocol != net::PROTOCOL_VERSION;
    if (!otherProtocol) {
      const std::vector<uint8_t> again = net::Encode(*m);
      Check(again.size() == size && std::equal(again.begin(), again.end(), data),
            "read differently than written");
    }
  }
  FeedSession(data, size);
  return 0;
}
