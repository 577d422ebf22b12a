#include "net/rollback.h"

#include <algorithm>

#include "net/protocol.h"

namespace zelk::net {

RollbackSession::RollbackSession(RollbackGame& game, int localCar, uint32_t inputDelay)
    : game_(game), localCar_(localCar == 2 ? 2 : 1), delay_(inputDelay) {
  // The first frames run on empty inputs on both sides: nobody could have
  // pressed anything in time for them.
  local_.assign(delay_, 0);
  remote_.assign(delay_, 0);
  haveRemote_.assign(delay_, true);
  remoteCount_ = delay_;
  peerWant_ = delay_;
}

bool RollbackSession::CanAdvance() const {
  if (endFrame_pending_) return false;
  // Frames remoteCount_ .. current_ would run on predicted inputs.
  return current_ < remoteCount_ + MAX_ROLLBACK;
}

void RollbackSession::AddLocalInput(uint8_t input) {
  // One input a frame that runs: the one for current_ + delay_.
  if (local_.size() == current_ + delay_) local_.push_back(input);
}

bool RollbackSession::AddRemoteInput(uint32_t frame, uint8_t input) {
  if (frame < remoteCount_) return true;  // known already (a late or doubled packet)
  if (frame - remoteCount_ >= MAX_INPUT_LEAD) return false;
  if (frame >= remote_.size()) {
    remote_.resize(frame + 1, 0);
    haveRemote_.resize(frame + 1, false);
  }
  if (haveRemote_[frame]) return true;
  remote_[frame] = input;
  haveRemote_[frame] = true;
  // A frame already run on a guess that turns out wrong is run again.
  if (frame < current_ && used_[frame] != input) {
    if (!firstWrong_ || frame < *firstWrong_) firstWrong_ = frame;
  }
  while (remoteCount_ < haveRemote_.size() && haveRemote_[remoteCount_]) ++remoteCount_;
  return true;
}

uint8_t RollbackSession::RemoteFor(uint32_t frame) const {
  if (frame < haveRemote_.size() && haveRemote_[frame]) return remote_[frame];
  // The prediction: the far car keeps doing what it last did.
  return remote_[remoteCount_ - 1];
}

FrameInputs RollbackSession::InputsFor(uint32_t frame) const {
  FrameInputs in;
  in.car[localCar_ - 1] = local_[frame];
  in.car[2 - localCar_] = RemoteFor(frame);
  return in;
}

void RollbackSession::RunFrame(uint32_t frame, bool present) {
  game_.SaveState(static_cast<int>(frame % STATE_SLOTS));
  if (frame % CHECKSUM_INTERVAL == 0 && frame > 0) {
    const uint64_t hash = game_.StateChecksum();
    auto it =
        std::find_if(ownHashes_.begin(), ownHashes_.end(), [&](const auto& h) { return h.first == frame; });
    if (it == ownHashes_.end()) {
      ownHashes_.emplace_back(frame, hash);
    } else {
      it->second = hash;
    }
  }
  const FrameInputs in = InputsFor(frame);
  if (used_.size() <= frame) used_.resize(frame + 1);
  used_[frame] = in.car[2 - localCar_];
  if (game_.AdvanceFrame(in, present)) endFrame_pending_ = frame;
  current_ = frame + 1;
}

void RollbackSession::Rollback() {
  const uint32_t from = *firstWrong_;
  firstWrong_.reset();
  const uint32_t until = current_;
  game_.LoadState(static_cast<int>(from % STATE_SLOTS));
  endFrame_pending_.reset();
  for (uint32_t f = from; f < until && !endFrame_pending_; ++f) RunFrame(f, false);
  const uint32_t rerun = current_ - from;
  ++stats_.rollbacks;
  stats_.framesRerun += rerun;
  stats_.longestRollback = std::max(stats_.longestRollback, rerun);
}

RollbackSession::Step RollbackSession::Advance(bool runNext) {
  if (firstWrong_) Rollback();
  ConfirmChecksums();
  if (endFrame_pending_ && Confirmed(*endFrame_pending_)) {
    endFrame_ = *endFrame_pending_;
    ended_ = true;
    return Step::Ended;
  }
  if (!runNext || !CanAdvance() || local_.size() <= current_) {
    ++stats_.waits;
    stats_.longestFreeze = std::max(stats_.longestFreeze, ++freeze_);
    return Step::Waiting;
  }
  freeze_ = 0;
  RunFrame(current_, true);
  ++stats_.framesRun;
  ConfirmChecksums();
  if (endFrame_pending_ && Confirmed(*endFrame_pending_)) {
    endFrame_ = *endFrame_pending_;
    ended_ = true;
    return Step::Ended;
  }
  return Step::Advanced;
}

void RollbackSession::ConfirmChecksums() {
  // The state at frame f follows from the inputs before f alone.
  while (!checksumReady_ && nextChecksumToSend_ <= current_ && nextChecksumToSend_ <= remoteCount_ &&
         !firstWrong_) {
    const uint32_t f = nextChecksumToSend_;
    auto it = std::find_if(ownHashes_.begin(), ownHashes_.end(), [&](const auto& h) { return h.first == f; });
    if (it == ownHashes_.end()) break;  // not run yet
    checksumReady_ = *it;
    nextChecksumToSend_ += CHECKSUM_INTERVAL;
  }
}

std::optional<std::pair<uint32_t, uint64_t>> RollbackSession::TakeChecksumToSend() {
  ConfirmChecksums();
  std::optional<std::pair<uint32_t, uint64_t>> out = checksumReady_;
  checksumReady_.reset();
  if (out) {
    confirmedHashes_.push_back(*out);
    // Ours is final: compare it with theirs if that came first.
    auto theirs = std::find_if(remoteHashes_.begin(), remoteHashes_.end(),
                               [&](const auto& h) { return h.first == out->first; });
    if (theirs != remoteHashes_.end()) {
      if (theirs->second != out->second && !desynced_) {
        desynced_ = true;
        desyncFrame_ = out->first;
      }
      remoteHashes_.erase(theirs);
    }
    std::erase_if(ownHashes_, [&](const auto& h) { return h.first < out->first; });
    ConfirmChecksums();
  }
  return out;
}

void RollbackSession::RemoteChecksum(uint32_t frame, uint64_t hash) {
  if (frame == 0 || frame % CHECKSUM_INTERVAL != 0) return;
  // Ours already confirmed and sent: compare now. Otherwise keep theirs.
  if (frame < nextChecksumToSend_ && !(checksumReady_ && checksumReady_->first == frame)) {
    auto ours =
        std::find_if(ownHashes_.begin(), ownHashes_.end(), [&](const auto& h) { return h.first == frame; });
    if (ours != ownHashes_.end() && ours->second != hash && !desynced_) {
      desynced_ = true;
      desyncFrame_ = frame;
    }
    return;
  }
  if (remoteHashes_.size() < 64) remoteHashes_.emplace_back(frame, hash);
}

bool RollbackSession::PeerWants(uint32_t frame) {
  if (frame > local_.size()) return false;
  peerWant_ = std::max(peerWant_, frame);
  return true;
}

void RollbackSession::InputsToSend(size_t max, uint32_t& first, std::vector<uint8_t>& inputs,
                                   uint32_t ackFrames) const {
  inputs.clear();
  const uint32_t end = static_cast<uint32_t>(local_.size());
  first = std::min(peerWant_, end - 1);
  if (first < delay_) first = delay_;
  if (end <= first) {
    first = end;  // nothing of ours yet
    return;
  }
  // The oldest input the far side lacks went out first `end - first`
  // frames ago: until its acknowledgement is overdue, only the newest go
  // (unless the far side, as it last said, runs far on a guess of ours).
  const bool farGuessing = peerFrame_ >= peerWant_ + FAR_GUESS_LIMIT;
  if (ackFrames > KEEP_SENDING && end - first <= ackFrames && end - first > KEEP_SENDING && !farGuessing) {
    first = end - KEEP_SENDING;
  }
  const uint32_t last = std::min<uint32_t>(end, first + static_cast<uint32_t>(max));
  inputs.assign(local_.begin() + first, local_.begin() + last);
}

bool RollbackSession::TakeInputs(uint32_t firstLow16, const std::vector<uint8_t>& inputs, uint32_t behind,
                                 uint32_t wantLow16) {
  const uint32_t first = Unwrap16(remoteCount_, firstLow16);
  const auto end = first + static_cast<uint32_t>(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!AddRemoteInput(first + static_cast<uint32_t>(i), inputs[i])) return false;
  }
  // The sender cannot run further ahead of our inputs than the window.
  if (end < behind || !PeerWants(Unwrap16(LocalInputs(), wantLow16)) ||
      end - behind > remoteCount_ + 2 * MAX_ROLLBACK + 2) {
    return false;
  }
  PeerFrame(end - behind);
  return true;
}

void RollbackSession::PeerFrame(uint32_t frame) {
  if (frame <= peerFrame_) return;
  peerFrame_ = frame;
  peerFrameHeardAt_ = displayFrames_;
}

double RollbackSession::FrameAdvantage(double oneWayFrames) const {
  // Where the far side stands now: where it stood, and the frames since.
  const double since = static_cast<double>(displayFrames_ - peerFrameHeardAt_);
  return static_cast<double>(current_) - (static_cast<double>(peerFrame_) + oneWayFrames + since);
}

std::vector<FrameInputs> RollbackSession::ConfirmedInputs() const {
  std::vector<FrameInputs> out;
  uint32_t n = std::min<uint32_t>(remoteCount_, static_cast<uint32_t>(local_.size()));
  if (ended_) n = std::min(n, endFrame_ + 1);
  out.reserve(n);
  for (uint32_t f = 0; f < n; ++f) {
    FrameInputs in;
    in.car[localCar_ - 1] = local_[f];
    in.car[2 - localCar_] = remote_[f];
    out.push_back(in);
  }
  return out;
}

}  // namespace zelk::net
