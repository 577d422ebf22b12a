// A race against the player on the other machine: both machines run the
// same race frame for frame, each drives its own car at once and the other
// as predicted, and corrects itself when the other car's real inputs come.
#pragma once

namespace zelk::net {

class Connection;

// The race that is due (RaceDue), from the start light to the results of
// this machine's own player, or to the title with a message when the link
// goes or the two machines disagree.
void RunOnlineRace(Connection& link);

}  // namespace zelk::net
