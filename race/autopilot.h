// A driver of our own: it laps a track through the checkpoints and over the
// finish line by pressing a car's five keys, as a player would.
#pragma once

namespace zelk::race {

struct AutopilotKeys {
  bool left = false;
  bool right = false;
  bool accelerate = false;
  bool brake = false;
  bool reverse = false;
};

// Plans the laps on the track now loaded (trackData and the picture in
// gfx::BackgroundBuffer) and starts both cars on their first target.
void PrepareAutopilot();
// The keys car k (1 or 2) should hold until the next frame, from its state
// as left by this frame's move and lap test. Prepares first if needed.
AutopilotKeys DecideKeys(int k);

// Lets the autopilot drive car 1 and/or car 2 (car 2 only in a two-player
// race). From the display's retrace it presses and releases the cars' keys
// while a race runs, as key events that --record writes down, and lets go
// of them when the race is over.
void EngageAutopilot(bool car1, bool car2);

}  // namespace zelk::race
