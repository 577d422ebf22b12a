// The first race's key hint: in a player's own run (the settings kept), a
// player who has never finished a race sees their driving keys, as bound,
// over the track while the race counts down. A race they finish marks them
// as shown in the settings, and the hint does not come again. It is a
// caption: the screen's bytes, the race and its replay are the same with it
// or without it.
#pragma once

#include <string>
#include <vector>

#include "race/race_session.h"
#include "race/race_state.h"
#include "text/caption.h"

namespace zelk::screens {

class KeyHint : public race::RaceSession {
 public:
  void CountdownStarts(const race::RaceState& race) override;
  void RaceStarts(race::RaceState& race) override;
  void RaceEnds(const race::RaceState& race, uint32_t frames) override;

 private:
  void Clear();

  bool showing_ = false;
};

// The players (1, 2) whose keys the race about to count down shows.
std::vector<int> PlayersToHint();
// The hint for those players' keys: a column for each, headed by the
// player, one key a line, in the half of the screen away from the track's
// grid.
std::vector<text::CaptionText> KeyHintTexts(const race::TrackData& track, const std::vector<int>& players);

// The hint follows the races while it lives.
class KeyHintConnected {
 public:
  KeyHintConnected();
  ~KeyHintConnected();
  KeyHintConnected(const KeyHintConnected&) = delete;
  KeyHintConnected& operator=(const KeyHintConnected&) = delete;
};

}  // namespace zelk::screens
