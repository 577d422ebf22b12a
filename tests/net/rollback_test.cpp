// The rollback session against a small game of its own: a state that mixes
// every input it is given, so any frame run on a wrong input shows in the
// end. Two sessions talk through an in-memory link that loses, delays,
// doubles and reorders packets.
#include "net/rollback.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace zelk::net {
namespace {

constexpr uint8_t GIVE_UP_BIT = 0x20;

// A toy race: a running mix of both cars' inputs, over when either car
// gives up or after a given number of frames.
class ToyGame : public RollbackGame {
 public:
  explicit ToyGame(uint32_t length, uint64_t twist = 0) : length_(length), twist_(twist) {}
  void SaveState(int slot) override { slots_[slot] = state_; }
  void LoadState(int slot) override { state_ = slots_[slot]; }
  bool AdvanceFrame(const FrameInputs& in, bool present) override {
    state_.mix = state_.mix * 0x9E3779B97F4A7C15ull + in.car[0] * 131 + in.car[1] + 7 + twist_;
    ++state_.frame;
    if (present) ++presented;
    return state_.frame >= length_ || ((in.car[0] | in.car[1]) & GIVE_UP_BIT) != 0;
  }
  uint64_t StateChecksum() override { return state_.mix ^ state_.frame; }
  uint64_t Mix() const { return state_.mix; }
  uint32_t FrameCount() const { return state_.frame; }
  int presented = 0;

 private:
  struct State {
    uint64_t mix = 1;
    uint32_t frame = 0;
  };
  uint32_t length_;
  uint64_t twist_;
  State state_;
  State slots_[STATE_SLOTS];
};

// The same game straight through the given inputs.
uint64_t StraightRun(const std::vector<FrameInputs>& inputs, uint32_t length) {
  ToyGame game(length);
  for (const FrameInputs& in : inputs) {
    if (game.AdvanceFrame(in, false)) break;
  }
  return game.Mix();
}

struct Packet {
  int due;  // display frame it arrives at
  uint32_t first;
  std::vector<uint8_t> inputs;
  uint32_t senderFrame;
  uint32_t want;
};

// One direction of a bad link, counted in display frames.
class ToyLink {
 public:
  ToyLink(uint32_t seed, double loss, int delay, int jitter)
      : rng_(seed), loss_(loss), delay_(delay), jitter_(jitter) {}
  void Send(int now, const Packet& p) {
    std::uniform_real_distribution<double> u(0, 1);
    if (u(rng_) < loss_) return;
    const int copies = u(rng_) < 0.05 ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      Packet q = p;
      q.due = now + delay_ + static_cast<int>(rng_() % (2 * jitter_ + 1)) - jitter_;
      queue_.push_back(q);
    }
  }
  // Delivers what is due, in whatever order it comes.
  template <typename F>
  void Deliver(int now, F&& f) {
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->due <= now) {
        f(*it);
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  std::mt19937 rng_;
  double loss_;
  int delay_, jitter_;
  std::deque<Packet> queue_;
};

struct Side {
  Side(int car, uint32_t length, uint32_t delay, uint64_t twist = 0)
      : game(length, twist), session(game, car, delay), rng(car * 977) {}
  ToyGame game;
  RollbackSession session;
  std::mt19937 rng;
  uint8_t held = 0;
  bool ended = false;
  uint32_t giveUpAt = UINT32_MAX;
  std::vector<std::pair<uint32_t, uint64_t>> checksumsSent;

  // A player who changes keys now and then, as people do.
  uint8_t NextInput() {
    if (rng() % 9 == 0) held = static_cast<uint8_t>(rng() % 32);
    return session.Frame() >= giveUpAt ? static_cast<uint8_t>(held | GIVE_UP_BIT) : held;
  }
};

void Receive(Side& s, const Packet& p) {
  for (size_t i = 0; i < p.inputs.size(); ++i)
    ASSERT_TRUE(s.session.AddRemoteInput(p.first + static_cast<uint32_t>(i), p.inputs[i]));
  ASSERT_TRUE(s.session.PeerWants(p.want));
  s.session.PeerFrame(p.senderFrame);
}

// Runs both sides a display frame at a time until both have ended.
void Race(Side& a, Side& b, ToyLink& ab, ToyLink& ba, int maxFrames = 20000, uint32_t ackFrames = 0) {
  Side* sides[2] = {&a, &b};
  ToyLink* out[2] = {&ab, &ba};
  for (int now = 0; now < maxFrames && !(a.ended && b.ended); ++now) {
    ba.Deliver(now, [&](const Packet& p) { Receive(a, p); });
    ab.Deliver(now, [&](const Packet& p) { Receive(b, p); });
    for (int i = 0; i < 2; ++i) {
      Side& s = *sides[i];
      if (s.ended) continue;
      if (s.session.CanAdvance()) s.session.AddLocalInput(s.NextInput());
      if (s.session.Advance() == RollbackSession::Step::Ended) s.ended = true;
      while (auto c = s.session.TakeChecksumToSend()) {
        s.checksumsSent.push_back(*c);
        sides[1 - i]->session.RemoteChecksum(c->first, c->second);
      }
      Packet p;
      s.session.InputsToSend(64, p.first, p.inputs, ackFrames);
      p.senderFrame = s.session.Frame();
      p.want = s.session.RemoteWant();
      if (!p.inputs.empty()) out[i]->Send(now, p);
    }
  }
}

TEST(Rollback, BothSidesAgreeOverABadLinkAndEqualAStraightRun) {
  struct Case {
    const char* name;
    double loss;
    int delay, jitter;
    uint32_t inputDelay;
    uint32_t ackFrames = 0;  // 0: every input not acknowledged goes
  };
  const Case cases[] = {
      {"perfect link", 0.0, 0, 0, 1},
      {"lan", 0.0, 1, 0, 2},
      {"lossy and late", 0.1, 3, 2, 1},
      {"very late", 0.2, 6, 3, 2},
      // A round trip longer than an input is kept sending: what is lost
      // goes again once its acknowledgement is overdue.
      {"long line, the newest inputs only", 0.0, 14, 0, 6, 31},
      {"long and lossy line", 0.3, 14, 2, 6, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr uint32_t LENGTH = 2000;
    Side host(1, LENGTH, c.inputDelay), joiner(2, LENGTH, c.inputDelay);
    ToyLink ab(1, c.loss, c.delay, c.jitter), ba(2, c.loss, c.delay, c.jitter);
    Race(host, joiner, ab, ba, 20000, c.ackFrames);
    ASSERT_TRUE(host.ended && joiner.ended);
    EXPECT_EQ(host.session.EndFrame(), LENGTH - 1);
    EXPECT_EQ(joiner.session.EndFrame(), LENGTH - 1);
    EXPECT_EQ(host.game.Mix(), joiner.game.Mix());
    const auto inputs = host.session.ConfirmedInputs();
    EXPECT_EQ(inputs, joiner.session.ConfirmedInputs());
    EXPECT_EQ(StraightRun(inputs, LENGTH), host.game.Mix());
    EXPECT_FALSE(host.session.Desynced());
    EXPECT_FALSE(joiner.session.Desynced());
    EXPECT_GE(host.checksumsSent.size(), LENGTH / CHECKSUM_INTERVAL - 1);
    EXPECT_EQ(host.checksumsSent, joiner.checksumsSent);
    EXPECT_LE(host.session.Stats().longestRollback, MAX_ROLLBACK);
    EXPECT_LE(joiner.session.Stats().longestRollback, MAX_ROLLBACK);
    if (c.delay > static_cast<int>(c.inputDelay)) {
      EXPECT_GT(host.session.Stats().rollbacks + joiner.session.Stats().rollbacks, 0u);
    }
  }
}

// On a long line an input goes in the packets of its first KEEP_SENDING
// frames, then again (with all after it) once the far side has not said it
// has it within the frames an acknowledgement takes.
TEST(Rollback, ALongLineSendsTheNewestInputsUntilAnAcknowledgementIsOverdue) {
  ToyGame game(100000);
  RollbackSession s(game, 1, 1);
  constexpr uint32_t ACK_FRAMES = KEEP_SENDING + 10;
  struct Case {
    uint32_t inputs;  // our inputs, the opening's frame 0 among them
    uint32_t first;   // the first a packet carries
  };
  // The far side has said nothing: it lacks all from frame 1.
  const Case cases[] = {
      {2, 1},                                           // one input
      {KEEP_SENDING + 1, 1},                            // all, each still kept sending
      {KEEP_SENDING + 2, 2},                            // frame 1's went out KEEP_SENDING times
      {ACK_FRAMES + 1, ACK_FRAMES + 1 - KEEP_SENDING},  // its acknowledgement not overdue yet
      {ACK_FRAMES + 2, 1},                              // overdue: all again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputs);
    while (s.LocalInputs() < c.inputs) {
      s.AddLocalInput(static_cast<uint8_t>(s.LocalInputs() % 3));
      ASSERT_TRUE(s.AddRemoteInput(s.Frame() + 1, 0));
      s.Advance();
    }
    uint32_t first = 0;
    std::vector<uint8_t> inputs;
    s.InputsToSend(64, first, inputs, ACK_FRAMES);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(first + inputs.size(), c.inputs);
    // Without a round trip to go by, every input the far side lacks.
    s.InputsToSend(64, first, inputs);
    EXPECT_EQ(first, 1u);
  }
  // A far side that runs far on a guess of our car gets every input it
  // lacks, overdue or not.
  ToyGame other(100000);
  RollbackSession t(other, 1, 1);
  while (t.LocalInputs() < KEEP_SENDING + 5) {
    t.AddLocalInput(1);
    ASSERT_TRUE(t.AddRemoteInput(t.Frame() + 1, 0));
    t.Advance();
  }
  uint32_t first = 0;
  std::vector<uint8_t> inputs;
  t.InputsToSend(64, first, inputs, ACK_FRAMES);
  EXPECT_EQ(first, 5u);
  t.PeerFrame(1 + FAR_GUESS_LIMIT);
  t.InputsToSend(64, first, inputs, ACK_FRAMES);
  EXPECT_EQ(first, 1u);
}

TEST(Rollback, GivingUpEndsBothSidesAtTheSameFrame) {
  Side host(1, 100000, 1), joiner(2, 100000, 1);
  joiner.giveUpAt = 500;
  ToyLink ab(3, 0.1, 4, 2), ba(4, 0.1, 4, 2);
  Race(host, joiner, ab, ba);
  ASSERT_TRUE(host.ended && joiner.ended);
  // The joiner's give-up input is for its frame 500 + the input delay.
  EXPECT_EQ(host.session.EndFrame(), 501u);
  EXPECT_EQ(joiner.session.EndFrame(), 501u);
  EXPECT_EQ(host.game.Mix(), joiner.game.Mix());
}

TEST(Rollback, RunsNoFurtherThanTheWindowWithoutTheFarInputs) {
  ToyGame game(100000);
  RollbackSession s(game, 1, 1);
  int advanced = 0;
  for (int i = 0; i < 50; ++i) {
    if (s.CanAdvance()) s.AddLocalInput(1);
    if (s.Advance() == RollbackSession::Step::Advanced) ++advanced;
  }
  // Frame 0 is known empty for both cars; ten more may run on guesses.
  EXPECT_EQ(advanced, static_cast<int>(1 + MAX_ROLLBACK));
  EXPECT_FALSE(s.CanAdvance());
  // The far inputs arrive, different from the guess: all is run again.
  for (uint32_t f = 1; f <= MAX_ROLLBACK; ++f) ASSERT_TRUE(s.AddRemoteInput(f, 5));
  s.AddLocalInput(1);
  EXPECT_EQ(s.Advance(), RollbackSession::Step::Advanced);
  EXPECT_EQ(s.Stats().rollbacks, 1u);
  EXPECT_EQ(s.Stats().longestRollback, MAX_ROLLBACK);
}

TEST(Rollback, AnEndSeenOnAGuessWaitsForTheFarInputs) {
  // Car 2 is guessed to give up on frame 3 (its last known input says so)
  // but really goes on: the race must not end there.
  ToyGame game(100000);
  RollbackSession s(game, 1, 1);
  for (int i = 0; i < 3; ++i) {
    s.AddLocalInput(0);
    s.Advance();
  }
  ASSERT_TRUE(s.AddRemoteInput(1, GIVE_UP_BIT));  // a lie for frame 1 ...
  s.AddLocalInput(0);
  EXPECT_EQ(s.Advance(), RollbackSession::Step::Ended);  // ... but it is confirmed: ends at 1
  EXPECT_EQ(s.EndFrame(), 1u);

  ToyGame game2(100000);
  RollbackSession t(game2, 2, 1);
  ASSERT_TRUE(t.AddRemoteInput(1, 0));
  ASSERT_TRUE(t.AddRemoteInput(2, 0));
  for (int i = 0; i < 4; ++i) {
    t.AddLocalInput(i == 2 ? GIVE_UP_BIT : 0);  // for frame 3
    t.Advance();
  }
  // Frame 3 ended the race, but car 1's input of frame 3 is only a guess.
  EXPECT_EQ(t.Frame(), 4u);
  EXPECT_EQ(t.Advance(), RollbackSession::Step::Waiting);
  ASSERT_TRUE(t.AddRemoteInput(3, 0));
  EXPECT_EQ(t.Advance(), RollbackSession::Step::Ended);
  EXPECT_EQ(t.EndFrame(), 3u);
}

TEST(Rollback, ADesyncIsFoundOnBothSides) {
  Side host(1, 3000, 1), joiner(2, 3000, 1, /*twist=*/1);
  ToyLink ab(5, 0.05, 2, 1), ba(6, 0.05, 2, 1);
  Race(host, joiner, ab, ba);
  EXPECT_TRUE(host.session.Desynced());
  EXPECT_TRUE(joiner.session.Desynced());
  EXPECT_EQ(host.session.DesyncFrame(), CHECKSUM_INTERVAL);
  EXPECT_EQ(joiner.session.DesyncFrame(), CHECKSUM_INTERVAL);
}

TEST(Rollback, RefusesFramesNoRaceCanHaveYet) {
  ToyGame game(1000);
  RollbackSession s(game, 1, 2);
  EXPECT_TRUE(s.AddRemoteInput(2, 1));
  EXPECT_TRUE(s.AddRemoteInput(2 + MAX_INPUT_LEAD - 1, 1));
  EXPECT_FALSE(s.AddRemoteInput(3 + MAX_INPUT_LEAD, 1));
  EXPECT_FALSE(s.AddRemoteInput(UINT32_MAX, 1));
  EXPECT_TRUE(s.AddRemoteInput(0, 9));  // an input of the empty opening: known, ignored
  // The peer cannot want inputs we have not sent.
  EXPECT_TRUE(s.PeerWants(2));
  EXPECT_FALSE(s.PeerWants(3));
  s.AddLocalInput(4);
  EXPECT_TRUE(s.PeerWants(3));
  uint32_t first = 0;
  std::vector<uint8_t> inputs;
  s.InputsToSend(64, first, inputs);
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(inputs, std::vector<uint8_t>{4});
}

}  // namespace
}  // namespace zelk::net
