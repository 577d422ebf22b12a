// The frame thread's standing with the scheduler. On a machine whose every
// core is busy, a thread woken at the normal policy waits for a processor
// until the group it is scheduled in gets its turn, often milliseconds; a
// real-time thread is let in at once. So the window asks for the
// round-robin real-time policy at its lowest priority where the system
// grants it (a privileged user, a real-time priority limit as the audio
// group has, or RealtimeKit), safely, and otherwise quietly stays at the
// normal policy with its short slice.
#pragma once

#include <cstdint>

namespace zelk::platform {

// How the calling thread came to be scheduled.
enum class FramePriority {
  Normal,       // the normal policy: refused, or not asked for
  RealTime,     // granted by the kernel: privileged, or within RLIMIT_RTPRIO
  RealtimeKit,  // granted by RealtimeKit, over the system's D-Bus
};

const char* FramePriorityName(FramePriority priority);

// The processor time a real-time frame thread may run without once waiting
// (RLIMIT_RTTIME): past the first the thread is put back at the normal
// policy and the game runs on; past the second the kernel ends the program.
// The frames wait 70 times a second, so only a runaway frame comes near.
struct RunawayLimits {
  uint64_t demoteUs = 100'000;
  uint64_t killUs = 200'000;
};

// The environment switch: ZELK_REALTIME=0 keeps the normal policy.
bool RealTimeWanted();

// Asks for the round-robin real-time policy at its lowest priority for the
// calling thread, reset in every thread and process it starts, with the
// runaway limits set first. Left alone where the player set a policy, or a
// nice value above 0 (the game in the background).
// `realtimeKit`: ask RealtimeKit where the kernel refuses. Where everything
// refuses, the thread keeps the normal policy and its short slice.
FramePriority AskForRealTime(RunawayLimits limits = {}, bool realtimeKit = true);

// The policy the calling thread runs at now (after AskForRealTime, the
// normal policy once a runaway frame has been caught).
bool RunsRealTime();

}  // namespace zelk::platform
