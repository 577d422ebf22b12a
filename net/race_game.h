// The race as the rollback session sees it: save the state into a slot,
// load it back, run one frame with both cars' inputs (drawn and heard, or
// run again unseen). Both machines start the race clock alike, so a lap
// time is the same on both and the same again when a frame is run anew.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "net/rollback.h"
#include "race/race_clock.h"
#include "race/race_state.h"

namespace zelk::net {

// The race clock both machines of an online race run: a tick due at "GO!",
// counted from the machine's first retrace.
race::RaceClockStart SharedClockStart();

class RaceGame : public RollbackGame {
 public:
  // The race (Race()) is prepared and counted down: the frames start now.
  void Begin();
  void SaveState(int slot) override;
  void LoadState(int slot) override;
  bool AdvanceFrame(const FrameInputs& inputs, bool present) override;
  uint64_t StateChecksum() override;

  // A presented frame after its retrace: the cars put away, the frame counted.
  void FinishPresentedFrame();
  // A frame held back: the cars shown where they are for one retrace, and
  // the race left exactly as it was.
  void HoldFrame();
  // The state's checksum as 16 hexadecimal digits.
  std::string ChecksumText();
  // The race as the frames have left it.
  race::RaceState& Race() { return race_; }

 private:
  race::RaceState race_;
  std::array<race::RaceState, STATE_SLOTS> slots_;
};

}  // namespace zelk::net
