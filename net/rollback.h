// Rollback: two machines run the same race, each its own car's inputs at
// once and the other car's as predicted (its last known input). When the
// real inputs of an earlier frame arrive and differ from the prediction, the
// state of that frame is restored and the frames since are run again,
// unseen and unheard, before the present one is drawn.
//
// The game offers three operations and knows nothing of the network: save
// the state into a slot, load a slot, run one frame with given inputs. This
// session decides when to call them, from inputs handed to it by whoever
// reads the network (or a file).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelk::net {

// The furthest the race may run past the last frame whose far input is
// known: 30 frames, about 430 ms, so that a burst of lost packets on a
// busy line is guessed through rather than waited out (a rollback of all
// of it costs under half a millisecond). Beyond it the machine waits.
constexpr uint32_t MAX_ROLLBACK = 30;
// Each side sends the checksum of the state at every frame that is a
// multiple of this, once all inputs before it are known (a replay keeps a
// check as often).
constexpr uint32_t CHECKSUM_INTERVAL = 70;
// An input goes out in this many packets one after another (a burst of
// lost packets shorter than that costs nothing), and then again only when
// the far side has not said it has it in time.
constexpr uint32_t KEEP_SENDING = 16;
// ... and every input the far side lacks goes in every packet while it
// guesses our car this many frames or more (a gap lost in a burst longer
// than KEEP_SENDING), whether or not its word is overdue.
constexpr uint32_t FAR_GUESS_LIMIT = 12;
// Enough slots for every state a rollback may go back to.
constexpr int STATE_SLOTS = MAX_ROLLBACK + 2;
// How far past the last known far input a packet's frames may reach; what
// lies further is not a frame this race can have, and is refused.
constexpr uint32_t MAX_INPUT_LEAD = 256;

// The inputs of one frame, car 1's and car 2's.
struct FrameInputs {
  std::array<uint8_t, 2> car{};
  bool operator==(const FrameInputs&) const = default;
};

class RollbackGame {
 public:
  virtual ~RollbackGame() = default;
  virtual void SaveState(int slot) = 0;
  virtual void LoadState(int slot) = 0;
  // Runs one frame with these inputs, drawn and heard only when `present`.
  // True when the race is over with this frame.
  virtual bool AdvanceFrame(const FrameInputs& inputs, bool present) = 0;
  // A checksum of everything the race's future depends on.
  virtual uint64_t StateChecksum() = 0;
};

struct RollbackStats {
  uint64_t framesRun = 0;  // presented frames
  uint64_t rollbacks = 0;
  uint64_t framesRerun = 0;
  uint32_t longestRollback = 0;  // frames re-run by one rollback
  uint64_t waits = 0;            // display frames the window held the race
  uint32_t longestFreeze = 0;    // display frames held one after another, at most
};

class RollbackSession {
 public:
  enum class Step { Advanced, Waiting, Ended };

  // localCar is 1 or 2; inputDelay 1..6. Both cars' inputs of the first
  // inputDelay frames are empty on both machines and never sent.
  RollbackSession(RollbackGame& game, int localCar, uint32_t inputDelay);

  // The next frame to run (the race's first is 0).
  uint32_t Frame() const { return current_; }
  int LocalCar() const { return localCar_; }
  uint32_t InputDelay() const { return delay_; }
  // True when the next frame is within the window and the race is not
  // waiting for its end to be confirmed.
  bool CanAdvance() const;

  // The local player's input of this display frame; it applies to the
  // frame inputDelay frames on. Call once before each Advance that runs.
  void AddLocalInput(uint8_t input);
  // The far car's input of `frame`. False when no race can have that frame
  // yet (too far ahead): the packet it came in is not to be trusted.
  bool AddRemoteInput(uint32_t frame, uint8_t input);

  // Runs again what was mispredicted, then the next frame if the window
  // allows it (and `runNext`: a machine ahead of the other holds back now
  // and then). Ended once the frame that ends the race is confirmed.
  Step Advance(bool runNext = true);

  // ---- what goes back to the far side -------------------------------------
  // The first frame of the far car's inputs this side lacks.
  uint32_t RemoteWant() const { return remoteCount_; }
  // How many of our own inputs there are (frames from 0).
  uint32_t LocalInputs() const { return static_cast<uint32_t>(local_.size()); }
  // The far side lacks our inputs from `frame` on. False for a frame we
  // have never sent (the packet is not to be trusted).
  bool PeerWants(uint32_t frame);
  // The first frame of our inputs the far side lacks, as it last said.
  uint32_t PeerWant() const { return peerWant_; }
  // Our inputs from the first the peer lacks (at least the newest one), at
  // most `max` of them. With `ackFrames`, the frames an acknowledgement
  // takes to come back (0: unknown), an input goes in the packets of its
  // first KEEP_SENDING frames and then only once the peer's word that it
  // has it is overdue, or the peer guesses our car FAR_GUESS_LIMIT frames
  // ahead: on a long line the packets do not carry a round trip's worth of
  // inputs again and again.
  void InputsToSend(size_t max, uint32_t& first, std::vector<uint8_t>& inputs, uint32_t ackFrames = 0) const;
  // The far side runs `frame` next (as of its packet).
  void PeerFrame(uint32_t frame);
  // A packet of the far side's inputs, its frame numbers travelling as
  // their low 16 bits: the inputs from `firstLow16`, the frame it runs next
  // (`behind` before the end of them) and the first of ours it lacks.
  // False when the packet is not to be trusted.
  bool TakeInputs(uint32_t firstLow16, const std::vector<uint8_t>& inputs, uint32_t behind,
                  uint32_t wantLow16);
  uint32_t LastPeerFrame() const { return peerFrame_; }
  // A display frame has gone by (the far side's has too, held or not).
  void DisplayFrame() { ++displayFrames_; }
  // How many frames this machine is ahead of the far one, with the far
  // one's packets `oneWayFrames` on their way.
  double FrameAdvantage(double oneWayFrames) const;

  // ---- desync check --------------------------------------------------------
  // A checksum of a confirmed frame of ours, once, to send.
  std::optional<std::pair<uint32_t, uint64_t>> TakeChecksumToSend();
  // The far side's checksum of a frame; a mismatch marks the race desynced.
  void RemoteChecksum(uint32_t frame, uint64_t hash);
  bool Desynced() const { return desynced_; }
  // Our checksums of confirmed frames so far, as they were sent.
  const std::vector<std::pair<uint32_t, uint64_t>>& ConfirmedChecksums() const { return confirmedHashes_; }
  uint32_t DesyncFrame() const { return desyncFrame_; }

  // ---- the race as run -----------------------------------------------------
  // Both cars' inputs of every confirmed frame, from frame 0 (to the end
  // frame once the race has ended).
  std::vector<FrameInputs> ConfirmedInputs() const;
  // The frame the race ended with (valid once Advance said Ended).
  uint32_t EndFrame() const { return endFrame_; }
  const RollbackStats& Stats() const { return stats_; }

 private:
  FrameInputs InputsFor(uint32_t frame) const;
  uint8_t RemoteFor(uint32_t frame) const;
  void RunFrame(uint32_t frame, bool present);
  void Rollback();
  void ConfirmChecksums();
  bool Confirmed(uint32_t frame) const { return frame < remoteCount_; }

  RollbackGame& game_;
  int localCar_;
  uint32_t delay_;
  uint32_t current_ = 0;
  std::vector<uint8_t> local_;   // our inputs by frame
  std::vector<uint8_t> remote_;  // the far car's, where known
  std::vector<bool> haveRemote_;
  uint32_t remoteCount_ = 0;   // far inputs known from frame 0 without a gap
  std::vector<uint8_t> used_;  // the far input each frame was run with
  std::optional<uint32_t> firstWrong_;
  std::optional<uint32_t> endFrame_pending_;
  uint32_t endFrame_ = 0;
  bool ended_ = false;
  uint32_t peerWant_ = 0;
  uint32_t peerFrame_ = 0;
  uint64_t displayFrames_ = 0;
  uint64_t peerFrameHeardAt_ = 0;  // displayFrames_ when peerFrame_ came
  // Checksums of states at multiples of CHECKSUM_INTERVAL, ours and theirs.
  std::vector<std::pair<uint32_t, uint64_t>> ownHashes_;
  std::vector<std::pair<uint32_t, uint64_t>> remoteHashes_;
  uint32_t nextChecksumToSend_ = CHECKSUM_INTERVAL;
  std::optional<std::pair<uint32_t, uint64_t>> checksumReady_;
  std::vector<std::pair<uint32_t, uint64_t>> confirmedHashes_;
  bool desynced_ = false;
  uint32_t desyncFrame_ = 0;
  RollbackStats stats_;
  uint32_t freeze_ = 0;  // display frames held since the last that ran
};

}  // namespace zelk::net
